/*
 * Turns an error number, a description and a source into a thrown VanError and into readable text.
 * Raise fills a missing description from the VbErr table; the source is usually left empty there
 * and grows as withErrorTag catches the error on its way up.
 */
#include "core/VanError.h"

VanError::VanError(qint32 number, QString description, QString source)
    : Number(number), Description(std::move(description)), Source(std::move(source))
{
}

const char* VanError::what() const noexcept
{
    // The text is built anew on each call because prependSource may have lengthened Source since
    // the last one. The returned pointer refers to m_what, so it holds only until the next call or
    // the end of the object.
    m_what = (QStringLiteral("Error %1: %2 [%3]").arg(Number).arg(Description, Source)).toUtf8();
    return m_what.constData();
}

QString VbErr::Description(qint32 number)
{
    switch (number) {
    case InvalidProcedureCall: return QStringLiteral("Invalid procedure call or argument");
    case Overflow: return QStringLiteral("Overflow");
    case OutOfMemory: return QStringLiteral("Out of memory");
    case SubscriptOutOfRange: return QStringLiteral("Subscript out of range");
    case DivisionByZero: return QStringLiteral("Division by zero");
    case TypeMismatch: return QStringLiteral("Type mismatch");
    case InternalError: return QStringLiteral("Internal error");
    case BadFileNameOrNumber: return QStringLiteral("Bad file name or number");
    case FileNotFound: return QStringLiteral("File not found");
    case FileAlreadyOpen: return QStringLiteral("File already open");
    case DeviceIOError: return QStringLiteral("Device I/O error");
    case FileAlreadyExists: return QStringLiteral("File already exists");
    case DiskFull: return QStringLiteral("Disk full");
    case InputPastEndOfFile: return QStringLiteral("Input past end of file");
    case PermissionDenied: return QStringLiteral("Permission denied");
    case PathFileAccessError: return QStringLiteral("Path/File access error");
    case PathNotFound: return QStringLiteral("Path not found");
    case ObjectNotSet: return QStringLiteral("Object variable or With block variable not set");
    case InvalidPropertyValue: return QStringLiteral("Invalid property value");
    case DuplicateKey: return QStringLiteral("This key is already associated with an element of this collection");
    default: return {};
    }
}

void Raise(qint32 number, const QString& description, const QString& source)
{
    // Raise(VbErr::Overflow) throws number 6 with "Overflow" and an empty source; a number outside
    // the table keeps an empty description.
    throw VanError(number, description.isEmpty() ? VbErr::Description(number) : description, source);
}
