#pragma once
// A secret kept in a file: accepted only when no other user of the machine can read or change it.

#include <QString>

#include <optional>

// The file's first line without its line end; nothing, with the reason in `error`, when it cannot be read, is
// neither a regular file nor a pipe, belongs to another user or is open to group or others (chmod 600 fits).
std::optional<QString> ReadSecretFile(const QString& path, QString& error);
