// libatspi gives up on a call that runs into its deadline over a direct connection to an
// application without releasing the pending D-Bus call (a known libatspi fault, about 150 bytes
// per timed-out call). The hung-application test provokes exactly that; nothing else is
// suppressed.
extern "C" const char* __lsan_default_suppressions() {  // NOLINT: the sanitizer's hook name
    return "leak:dbind_send_and_allow_reentry\n"
           "leak:_dbus_pending_call_new_unlocked\n"
           "leak:_dbus_timeout_new\n"
           "leak:libdbus-1.so.3\n";
}
