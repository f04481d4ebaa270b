#pragma once

#include <QLocale>
#include <QString>

#include <clocale>
#include <locale.h>
#include <string>

#include <gtest/gtest.h>

// Whether the C library has the locale. A missing one fails the test that
// needs it, never passes it: ./scripts/test generates the tests' locales.
inline ::testing::AssertionResult LocaleInstalled(const QString& name)
{
    if (locale_t l = newlocale(LC_ALL_MASK, name.toLatin1().constData(), locale_t(0))) {
        freelocale(l);
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "the locale " << name.toStdString()
                                         << " is missing on this machine; ./scripts/test generates it (localedef)";
}

// The process under a user's locale for a scope, as the program started under
// it is: the C library's (printf and strtod follow it; Qt sets it from the
// environment at start-up) and Qt's default. Put back at the end.
class UserLocale {
public:
    explicit UserLocale(const QString& name)
        : m_name(name), m_before(std::setlocale(LC_ALL, nullptr)), m_qtBefore(QLocale())
    {
        m_taken = std::setlocale(LC_ALL, name.toLatin1().constData()) != nullptr;
        if (m_taken)
            QLocale::setDefault(QLocale(name.section(u'.', 0, 0)));
    }
    ~UserLocale()
    {
        std::setlocale(LC_ALL, m_before.c_str());
        QLocale::setDefault(m_qtBefore);
    }
    UserLocale(const UserLocale&) = delete;
    UserLocale& operator=(const UserLocale&) = delete;

    // ASSERT_TRUE(locale.Taken()) stops a test whose locale is missing.
    ::testing::AssertionResult Taken() const
    {
        return m_taken ? ::testing::AssertionSuccess() : LocaleInstalled(m_name);
    }

private:
    QString m_name;
    std::string m_before;
    QLocale m_qtBefore;
    bool m_taken = false;
};
