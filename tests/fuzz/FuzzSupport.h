#pragma once

// What every fuzz target shares: the application object, a sandbox of
// folders that the code under test may write in, the input as a file, and
// the checks that turn a wrong outcome into a crash the fuzzer keeps.

#include "core/VanError.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <functional>

namespace fuzz {

// Makes the application object (once) and the sandbox, in English settings.
// programFolder names the program folder in the sandbox. A target that needs
// nothing more at its start defines no LLVMFuzzerInitialize: the support's
// own calls Init alone.
void Init(int* argc, char*** argv, const QString& programFolder = QStringLiteral("program"));

// The sandbox: a fresh folder per process. Root() holds the program folder
// ("program" unless Init was told another name) with its cache folder
// "VANTRELDB"; nothing may be written beside the program folder.
QString Root();
QString ProgramDir();
QString CacheDir();

// Empties the program folder again (the cache folder is made afresh) and
// resets the settings as ResetSettings does.
void Reset();
// The program-wide settings afresh, naming the sandbox's folders, the user
// "fuzzer", working offline.
void ResetSettings();

// The input bytes as one file at the path.
void WriteFile(const QString& path, QByteArrayView bytes);
QByteArray ReadFile(const QString& path);

// Every file below Root(), relative to it with "/", sorted; the folder
// "fixed", which a target fills once for all its runs, left out.
QStringList FilesBelowRoot();

// Fails unless every file below Root() matches one of the patterns
// (wildcards, relative to Root(), case-sensitive).
void ExpectOnlyFiles(const QStringList& patterns);

// A wrong outcome: prints it and aborts, so the fuzzer keeps the input.
[[noreturn]] void Fail(const char* what, const QString& detail = {});

// Runs f; a VanError is an expected outcome, but it must carry a number and,
// unless it is one of the program's own numbers (9001 to 9041, which their
// catchers turn into messages), a description. Returns false when f raised one.
bool Expected(const std::function<void()>& f, VanError* raised = nullptr);

// Reads one byte from the front of the input (0 when it is empty).
uint8_t TakeByte(const uint8_t*& data, size_t& size);

// Runs f with the C library's number format of a decimal-comma locale
// (de_DE.UTF-8), as the program has it under German settings: what a writer
// writes there must be what it writes anywhere. Fails when the locale is
// missing (./scripts/test generates it).
void UnderDecimalComma(const std::function<void()>& f);

} // namespace fuzz
