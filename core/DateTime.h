#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

#include <optional>

// Dates are OLE automation dates: days since 1899-12-30 00:00:00 with the time
// of day as the fraction; 0 is the zero date and means "no date". They are
// stored and exchanged as the universal text "#yyyy-mm-dd hh:mm:ss#" and shown
// as "dd-mmm-yyyy" with the regional month abbreviation. "Regional" is the
// default QLocale, which tests set with QLocale::setDefault.
namespace DateTime {

constexpr double ZeroDate = 0.0;
// The day number of 16 January 1996, the probe date of the regional formats.
constexpr double ProbeDate = 35080.0;

// The stored date text, 21 characters: "#2005-01-16 13:45:00#".
QString UniversalDateString(double date);
// Reads the fields of a universal text from their fixed positions.
double ConvertUniversalDate(const QString& strDateTime);
// "16-Jan-2005"; "" for the zero date.
QString DateString(double date);
// DateString as stored text and queries hold it: where the code page lacks
// the regional month abbreviation, the English one, which StringToDate reads
// in every locale ("16-Apr-2026" rather than "16-????-2026").
QString StorableDateString(double date);
// The regional general date-time text (short date and the time with
// seconds) as the error log holds it: each half where the code page holds
// it, else "16-Jan-2005" and "13:45:00".
QString StorableGeneralDate(double date);
// A date the regional reader reads, written as it reads in every locale:
// "16-Jan-2005", without "-2005" when no year was typed ("16-Jan" keeps the
// year of the day it is read), with " 13:45" or " 13:45:30" when a time was
// typed; nullopt for a text the regional reader does not take for a date or
// that holds a time alone.
std::optional<QString> PortableDateText(const QString& text);
// A typed date ("16-Jan-05", "16-Jan-2005" or any regional form); the zero
// date for a text of blanks.
double StringToDate(const QString& strDate);
// Any stored date text: universal, day number, ISO "yyyy-mm-dd", regional or
// day-month-abbreviation-year.
double ConvertDate(const QString& strDate);

QString MonthNumberToAbbreviation(qint16 month);
// 1 to 12, or 0 when the text names no month.
qint16 MonthAbbreviationToNumber(const QString& strMonth);
// Day, month and year joined in the regional order and separator ("16/1/2005").
QString MakeRegionalShortDate(qint16 day, qint16 month, qint16 year);
// The first non-digit of the text; an empty text is first replaced, for the
// caller too, by today's regional short date.
// A digit is a digit of any script, and a direction mark is no separator.
QString GetDateSeparator(QString& strDate);
// The character after the hour's digits in the regional short time, whatever
// comes before the hour (an am/pm word, in Korean).
QString GetTimeSeparator();
// "9:05": hour of a 24-hour clock without leading zero, separator, minutes.
QString ShortTimeString(double date);
// ShortTimeString as stored text holds it: with ":" where the code page
// lacks the regional separator.
QString StorableTimeString(double date);

// The regional date parser: dates in the regional order, with month names,
// ISO order, optional time with or without AM/PM. Raises 13 on a text that is
// no date. With datePartOnly the time, if any, is dropped.
double ParseRegionalDate(const QString& text, bool datePartOnly = false);
// The same without raising.
bool TryParseRegionalDate(const QString& text, double& date, bool datePartOnly = false);

// Conversions at the edges. The QDateTime is the wall-clock time with no zone
// arithmetic; outside years 100 to 9999 these raise error 6.
double FromDateTime(const QDate& date, const QTime& time = QTime(0, 0));
double FromQDateTime(const QDateTime& dateTime);
QDateTime ToQDateTime(double date);
QDate ToQDate(double date);
// Raises what ToQDateTime raises for a date outside the calendar; nothing else.
void CheckCalendarDate(double date);
// The current date and time, and today at midnight.
double Now();
double Today();

} // namespace DateTime
