#pragma once
// Whether a folder takes new files: a portable program's folder does, an installed one's does not.

#include <QString>

// Found by making a file, not from the permission bits: those say nothing for root, a read-only mount or an
// immutable folder. The file is gone again when this returns.
bool FolderTakesNewFiles(const QString& folder);
