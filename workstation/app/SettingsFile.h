// The settings file as a whole: its health at start-up, and a save that replaces it in one step.
#pragma once
#include <string>

constexpr const char* kSettingsVersion = "1.3";

enum SettingsFileState {
    kSettingsMissing = 0, // no file yet: a first run
    kSettingsGood = 1,
    kSettingsUnreadable = -1, // there but cannot be read: nothing is written over it
    kSettingsDamaged = -2, // not a text settings file; a copy of it is kept
    kSettingsLater = -3, // written by a later version; a copy of it is kept
};

// Looks at the file before anything reads it. A damaged file or one of a later version is
// copied beside itself first (`keptAs` names the copy) and the user is told, so nothing in it
// can be lost when this version writes its own settings at exit.
int CheckSettingsFile(const std::string& path, std::string* keptAs = nullptr);
// The same once per file and run: the application checks before its frame reads anything, and
// the settings' start-up checks again in case it did not. Answers the first check's state.
int CheckSettingsFileOnce(const std::string& path);

// Whether `version` (a settings version text) is later than this program's.
bool IsLaterSettingsVersion(const std::string& version);

// Reads and writes the settings file's values. Between Begin and Commit the writes go to a
// copy beside the file, which Commit renames over it, so the file is replaced whole or not at
// all (every single write is itself a rewrite through a temporary file and a rename).
class SettingsProfile {
public:
    explicit SettingsProfile(std::string path) : m_path(std::move(path)) {}
    ~SettingsProfile();
    SettingsProfile(const SettingsProfile&) = delete;
    SettingsProfile& operator=(const SettingsProfile&) = delete;

    // The value, or the empty text when the key is missing.
    std::string Read(const char* section, const char* key) const;
    bool Write(const char* section, const char* key, const std::string& value);

    bool Begin();
    // Answers false, leaving the file as it was, when any write since Begin failed.
    bool Commit();
    void Abort();

    const std::string& Path() const { return m_path; }
    bool Failed() const { return m_failed; }

private:
    const std::string& Target() const { return m_batch.empty() ? m_path : m_batch; }

    std::string m_path;
    std::string m_batch;
    bool m_failed = false;
};
