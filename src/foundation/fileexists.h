#pragma once

#include <QString>

// The Helpers module's file test; its definition is beside FolderItemExtensions'.
namespace Helpers {

// Whether the folder has an item (file or folder) of that name.
bool FileExists(const QString &name, const QString &folder);

} // namespace Helpers
