/*
 * Checks DesktopEntryIndex::parse against a table of desktop-file texts and checks the lookup
 * order against a temporary folder tree. The table covers comments, CRLF line ends, spaces around
 * '=', groups before and after the main one, wrong types, Hidden, and missing names or groups. The
 * lookup test writes a file of the same name into a home folder and a system folder, plus a nested
 * vendor file and a .txt file, and looks entries up by class, by file name and with mixed case.
 */
#include "Marlowind/Selection/platform/x11/DesktopEntryIndex.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace mw {
namespace {

TEST(DesktopEntry, ParsesTheMainGroupOnly) {
    struct Case {
        const char* name;
        const char* text;
        std::optional<DesktopEntry> expected;
    };
    // Results are compared with DesktopEntry's defaulted ==, and nullopt cases are compared
    // directly as optionals.
    const Case cases[] = {
        {"plain",
         "[Desktop Entry]\nType=Application\nName=Text Editor\nName[de]=Texteditor\n"
         "Icon=org.gnome.TextEditor\nStartupWMClass=gnome-text-editor\n",
         DesktopEntry{"Text Editor", "org.gnome.TextEditor", "gnome-text-editor"}},
        {"comments, blanks and spaces around =",
         "# a comment\n\n[Desktop Entry]\r\nName = Files\r\nType= Application\r\n",
         DesktopEntry{"Files", "", ""}},
        {"an action group after the main one does not override it",
         "[Desktop Entry]\nType=Application\nName=Browser\nIcon=browser\n"
         "[Desktop Action new-window]\nName=New Window\nIcon=other\n",
         DesktopEntry{"Browser", "browser", ""}},
        {"other groups before the main one are skipped",
         "[Other]\nName=Wrong\n[Desktop Entry]\nType=Application\nName=Right\n",
         DesktopEntry{"Right", "", ""}},
        {"a link is no application", "[Desktop Entry]\nType=Link\nName=Site\n", std::nullopt},
        {"hidden", "[Desktop Entry]\nType=Application\nName=Gone\nHidden=true\n", std::nullopt},
        {"no name", "[Desktop Entry]\nType=Application\nIcon=x\n", std::nullopt},
        {"no group", "Type=Application\nName=Loose\n", std::nullopt},
        {"empty", "", std::nullopt},
        {"a line without =", "[Desktop Entry]\nType=Application\ngarbage\nName=Kept\n",
         DesktopEntry{"Kept", "", ""}},
    };
    for (const Case& c : cases) {
        // Labels any failure with the case's name.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DesktopEntryIndex::parse(c.text), c.expected);
    }
}

TEST(DesktopEntry, FoundByStartupClassThenByFileNameFirstFolderFirst) {
    // The process id in the folder name keeps test processes running at the same time from sharing
    // one tree.
    const auto root =
        std::filesystem::temp_directory_path() / ("desktop-entries-" + std::to_string(::getpid()));
    const auto write = [](const std::filesystem::path& path, const std::string& text) {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << text;
    };
    write(root / "home/applications/org.example.Editor.desktop",
          "[Desktop Entry]\nType=Application\nName=Editor\nIcon=editor\n"
          "StartupWMClass=EditorMain\n");
    write(root / "system/applications/org.example.Editor.desktop",
          "[Desktop Entry]\nType=Application\nName=System Editor\n");
    write(root / "system/applications/vendor/viewer.desktop",
          "[Desktop Entry]\nType=Application\nName=Viewer\nIcon=viewer\n");
    write(root / "system/applications/readme.txt", "[Desktop Entry]\nName=Not one\n");

    // Home is listed first, so it outranks system for entries with the same key.
    DesktopEntryIndex index({(root / "home").string(), (root / "system").string()});
    // Found through the class map: the lower-cased StartupWMClass "editormain".
    EXPECT_EQ(index.entryForWindowClass("editormain"),
              (DesktopEntry{"Editor", "editor", "EditorMain"}));
    // Found through the file-name fallback; home's file wins over the system file "System Editor"
    // because it was indexed first.
    EXPECT_EQ(index.entryForWindowClass("org.example.editor"),
              (DesktopEntry{"Editor", "editor", "EditorMain"}));
    // The walk is recursive, so the file under vendor/ is found, and "Viewer" is lower-cased to
    // match its stem.
    EXPECT_EQ(index.entryForWindowClass("Viewer"), (DesktopEntry{"Viewer", "viewer", ""}));
    // readme.txt is skipped by its extension, although it contains a Desktop Entry group.
    EXPECT_EQ(index.entryForWindowClass("readme"), std::nullopt);
    EXPECT_EQ(index.entryForWindowClass("missing"), std::nullopt);
    std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace mw
