// Keeps the save folder where it lasts. On the desktop a replaced file is already on disk;
// in the web build the folder lives in memory, mirrored into the browser's IndexedDB, and
// each replaced file is written through to it at once, so a reload or a closed tab keeps it.
//
//   if (WriteFileDurably(path, text, why)) SaveFolderChanged();
//
// The page says how its writes to the mirror went (SaveMirrorFailed, SaveMirrorWritten). While
// the mirror lacks the latest change, progress counts as not saved (Settings::Unsaved) and the
// player sees the notice a full disk brings on the desktop; the files in memory stay the latest,
// and the page writes them at its next chance.
// What the page has said is the engine's (MakeSaveMirrorService), made before the settings
// that ask it.
#pragma once

#include <memory>
#include <string>

namespace openhouse {

class Service;

void SaveFolderChanged();

void SaveMirrorFailed(const std::string& why);
void SaveMirrorWritten();
// Why the mirror lacks the latest change; empty while it holds it (and always on the desktop).
const std::string& SaveMirrorProblem();
std::unique_ptr<Service> MakeSaveMirrorService();

}  // namespace openhouse
