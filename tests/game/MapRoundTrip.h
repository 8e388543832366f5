// A map taken through the editor as a person takes it (imported, saved as a document, reopened
// and exported), and the look-ups its tests make in the document between.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "MapTestSupport.h"
#include "game/MapImport.h"
#include "game/ModelMapExport.h"
#include "model/Document.h"
#include "model/DocumentFile.h"
#include "model/EntityRecord.h"
#include "model/ModelObject.h"
#include "platform/Preferences.h"
#include "tests/support/FileText.h"

// Map text: a brace block round `body`, and an entity of its keys and brushes.
inline std::string Block(const std::string& body) { return "{\n" + body + "}\n"; }
inline std::string EntityText(
    const std::vector<std::pair<std::string, std::string>>& keys, const std::string& brushes = "")
{
    std::string out = "{\n";
    for (const auto& [k, v] : keys)
        out += "\"" + k + "\" \"" + v + "\"\n";
    return out + brushes + "}\n";
}

// The map text written as `name`.map in `dir`, imported, saved as `name`.GWX, reopened (which
// `change` may then edit) and exported with `setup` to `name`-out.map; the text exported, or
// empty (and the test failed) where a step did not succeed.
inline std::string MapThroughTheEditor(const std::string& dir, const std::string& name,
    const std::string& map, ImportCounts* counts, const MapExportSetup& setup,
    const std::function<void(DesignDocument*)>& change = nullptr)
{
    std::ofstream(dir + name + ".map", std::ios::binary) << map;
    MapImportServices s;
    s.chooseWad = [](const char*, std::string*) { return false; };
    DesignDocument* d = ImportMapDocument(dir + name + ".map", s, counts);
    if (!d) {
        ADD_FAILURE() << "not imported";
        return "";
    }
    d->preferences->Export()->SetSaveFileType(0);
    const std::string saved = dir + name + ".GWX";
    const int save = SaveDocumentFile(d, saved.c_str(), kSaveDocument, 0);
    d->Destroy();
    EXPECT_EQ(save, 0);
    EXPECT_TRUE(std::filesystem::exists(saved)) << saved;
    DesignDocument* back = nullptr;
    if (OpenDocumentFile(saved.c_str(), &back) != 0 || !back) {
        std::string alerts;
        for (const std::string& a : AlertCatcher::Texts())
            alerts += a + "\n";
        ADD_FAILURE() << "not reopened: " << alerts;
        return "";
    }
    if (change)
        change(back);
    const std::string out = dir + name + "-out.map";
    EXPECT_EQ(ExportDocumentMap(back, out, setup, 0), kMapExportDone);
    back->Destroy();
    return FileText(out);
}

// The first object under `o` (groups searched, `o` first) whose record has the class.
inline ModelObject* EntityOf(ModelObject* o, int32_t classId)
{
    EntityRecord r;
    if (r.LoadFrom(o->GetAttributes()) == 1 && r.class_id == classId)
        return o;
    for (int32_t i = 0; i < o->CountMembers(); i++)
        if (ModelObject* found = EntityOf(o->GetMember(i), classId))
            return found;
    return nullptr;
}
