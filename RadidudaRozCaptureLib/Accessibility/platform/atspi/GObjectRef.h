#pragma once

#include <glib-object.h>

#include <utility>

namespace rrc {

// Owns one reference to a GObject (an AT-SPI accessible, event listener, match rule, ...) and
// drops it when it goes.
//
// THREADING CONTRACT: as the object it holds; move it between threads only while unused.
template <class T>
class GObjectRef {
public:
    GObjectRef() = default;
    // Takes over a reference the caller owns (what libatspi's getters return).
    static GObjectRef adopt(T* object) { return GObjectRef(object); }
    // Adds a reference of its own (for objects the caller only borrows).
    static GObjectRef retain(T* object) {
        if (object != nullptr) {
            g_object_ref(object);
        }
        return GObjectRef(object);
    }

    GObjectRef(const GObjectRef& other) : object_(other.object_) {
        if (object_ != nullptr) {
            g_object_ref(object_);
        }
    }
    GObjectRef(GObjectRef&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    GObjectRef& operator=(GObjectRef other) noexcept {
        std::swap(object_, other.object_);
        return *this;
    }
    ~GObjectRef() {
        if (object_ != nullptr) {
            g_object_unref(object_);
        }
    }

    T* get() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }

private:
    explicit GObjectRef(T* object) : object_(object) {}
    T* object_ = nullptr;
};

}  // namespace rrc
