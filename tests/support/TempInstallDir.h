/*
 * Gives each test its own empty folder under the system temp path and makes it the settings root.
 * The destructor deletes the whole tree and sets the root back to an empty path. Write and Read
 * take paths relative to that folder and move whole files in binary mode.
 */
#pragma once
// A temporary installation folder for one test: created empty, made the settings root, removed
// with everything in it afterwards.
#include <windows.h>

#include <cstdio>
#include <string>

#include "settings/Settings.h"
#include "win/WinHandles.h"

class CTempInstallDir {
public:
    CTempInstallDir() {
        char base[MAX_PATH];
        GetTempPathA(MAX_PATH, base);
        // The counter and the process id together keep folder names apart, e.g. qv_test_1234_1 and
        // then qv_test_1234_2.
        static int counter = 0;
        char name[MAX_PATH];
        snprintf(name, sizeof(name), "%sqv_test_%lu_%d", base, GetCurrentProcessId(), ++counter);
        m_path = name;
        // Removing first clears any folder left under the same name by an earlier process.
        RemoveTree(m_path);
        CreateDirectoryA(m_path.c_str(), nullptr);
        SetSettingsRoot(m_path.c_str());
    }
    ~CTempInstallDir() {
        RemoveTree(m_path);
        SetSettingsRoot("");
    }

    const std::string& Path() const { return m_path; }
    std::string File(const char* relative) const { return m_path + "\\" + relative; }

    void Write(const char* relative, const std::string& content) const {
        std::string path = File(relative);
        // Only the innermost parent folder is created, so the folders above it must already exist.
        std::string folder = path.substr(0, path.rfind('\\'));
        CreateDirectoryA(folder.c_str(), nullptr);
        FILE* f = fopen(path.c_str(), "wb");
        if (f) {
            fwrite(content.data(), 1, content.size(), f);
            fclose(f);
        }
    }

    std::string Read(const char* relative) const {
        std::string content;
        FILE* f = fopen(File(relative).c_str(), "rb");
        // A missing file reads as empty.
        if (!f)
            return content;
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof(buffer), f)) > 0)
            content.append(buffer, n);
        fclose(f);
        return content;
    }

    // Files and subfolders are deleted depth first, because RemoveDirectoryA only removes an empty
    // folder.
    static void RemoveTree(const std::string& path) {
        WIN32_FIND_DATAA data;
        CAutoFindHandle find(FindFirstFileA((path + "\\*").c_str(), &data));
        if (find.IsValid()) {
            do {
                std::string name = data.cFileName;
                if (name == "." || name == "..")
                    continue;
                std::string child = path + "\\" + name;
                if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                    RemoveTree(child);
                else
                    DeleteFileA(child.c_str());
            } while (FindNextFileA(find.Get(), &data));
        }
        RemoveDirectoryA(path.c_str());
    }

private:
    std::string m_path;
};
