#pragma once

#include "model/config/clsProjectConfiguration.h"

#include <QString>

#include <memory>

// A project's configuration through the cache: refreshed from the server when
// the transport is free, read from the cached copy, its database format checked.
namespace CONFIG {

// Errors: 9020 (no cached copy), 9002 (unknown database version), 9003 (a
// database older than this client), the reader's 9025 and 62.
std::shared_ptr<clsProjectConfiguration> GetProjectConfiguration(const QString& subdir);

// Writes the configuration to the project's file in the cache folder; a
// failure is passed on, so a half-written file is never uploaded.
void SaveProjectConfigurationToCache(const QString& subdir, const clsProjectConfiguration& configuration);

} // namespace CONFIG
