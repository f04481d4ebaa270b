#pragma once

#include <QString>

// Existence tests over the loaded system configuration; any failure (nothing
// loaded yet) reads as false.
namespace SharedSubs {
// A project's display name, letter case ignored.
bool ProjectNameExists(const QString& name);
// A project's subdirectory, letter case ignored.
bool ProjectSubdirExists(const QString& subdir);
// A system user's name, letter case ignored.
bool UserNameExists(const QString& userName);
} // namespace SharedSubs
