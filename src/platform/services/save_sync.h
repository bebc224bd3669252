// Keeps the save folder where it lasts. On the desktop a replaced file is already on disk;
// in the web build the folder lives in memory, mirrored into the browser's IndexedDB, and
// each replaced file is written through to it at once, so a reload or a closed tab keeps it.
//
//   if (WriteFileDurably(path, text, why)) SaveFolderChanged();
#pragma once

namespace openhouse {

void SaveFolderChanged();

}  // namespace openhouse
