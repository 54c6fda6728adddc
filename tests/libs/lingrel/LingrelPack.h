/*
 * Creates a uniquely named folder under the system temp directory, with a Localization subfolder,
 * and deletes the whole tree on destruction. The name joins the low 24 bits of the object's
 * address with a per-process counter. A leftover folder of the same name is removed first. Tests
 * write files by paths relative to the root.
 */
#pragma once
// A temporary installation folder with a "Localization" folder for pack tests.
#include <filesystem>
#include <fstream>
#include <string>

class TempInstallation {
public:
    TempInstallation() {
        static int counter = 0;
        root_ = std::filesystem::temp_directory_path() /
                ("qv_lingrel_" + std::to_string(reinterpret_cast<uintptr_t>(this) & 0xFFFFFF) + "_" +
                 std::to_string(counter++));
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_ / "Localization");
    }
    ~TempInstallation() {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    std::string Root() const { return root_.string(); }
    std::string Localization() const { return (root_ / "Localization").string(); }
    void Write(const std::string& relative, const std::string& content) const {
        std::filesystem::path p = root_ / relative;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << content;
    }
    // make_preferred gives native separators, so the result compares equal to paths built by the
    // code under test.
    std::string Path(const std::string& relative) const { return (root_ / relative).make_preferred().string(); }

private:
    std::filesystem::path root_;
};
