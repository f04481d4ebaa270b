#pragma once

#include <QString>

#include <exception>
#include <utility>

// An error as the client raises and passes it: a number, a description and a
// source that grows into a call path ("frmX:Handler Util:FileExists ...") as
// each catcher puts its tag in front.
class VanError : public std::exception {
public:
    VanError(qint32 number, QString description, QString source = {});

    qint32 Number;
    QString Description;
    QString Source;

    void prependSource(const QString& tag) { Source.prepend(tag); }
    const char* what() const noexcept override;

private:
    mutable QByteArray m_what;
};

// Run-time error numbers that the client raises or catches by number.
namespace VbErr {
constexpr qint32 InvalidProcedureCall = 5;
constexpr qint32 Overflow = 6;
constexpr qint32 OutOfMemory = 7;
constexpr qint32 SubscriptOutOfRange = 9;
constexpr qint32 DivisionByZero = 11;
constexpr qint32 TypeMismatch = 13;
constexpr qint32 InternalError = 51;
constexpr qint32 BadFileNameOrNumber = 52;
constexpr qint32 FileNotFound = 53;
constexpr qint32 FileAlreadyOpen = 55;
constexpr qint32 DeviceIOError = 57;
constexpr qint32 FileAlreadyExists = 58;
constexpr qint32 DiskFull = 61;
constexpr qint32 InputPastEndOfFile = 62;
constexpr qint32 PermissionDenied = 70;
constexpr qint32 PathFileAccessError = 75;
constexpr qint32 PathNotFound = 76;
constexpr qint32 ObjectNotSet = 91;
constexpr qint32 InvalidPropertyValue = 380;
constexpr qint32 DuplicateKey = 457;

// The standard description of a run-time error number, or "" when
// the number is not one of the above.
QString Description(qint32 number);
} // namespace VbErr

// Raises a VanError; a run-time number without a description gets its standard one.
[[noreturn]] void Raise(qint32 number, const QString& description = {}, const QString& source = {});

// Runs f; an error leaving it gets `tag` put before its source. Other exceptions
// become error 51 (out of memory becomes 7) so the chain never loses its path.
template <class F>
decltype(auto) withErrorTag(const char* tag, F&& f)
{
    try {
        return std::forward<F>(f)();
    } catch (VanError& e) {
        e.prependSource(QString::fromLatin1(tag));
        throw;
    } catch (const std::bad_alloc&) {
        throw VanError(VbErr::OutOfMemory, VbErr::Description(VbErr::OutOfMemory), QString::fromLatin1(tag));
    } catch (const std::exception& e) {
        throw VanError(VbErr::InternalError, QString::fromLocal8Bit(e.what()), QString::fromLatin1(tag));
    }
}
