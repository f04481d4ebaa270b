#pragma once

#include <QString>

#include <memory>

// A hyperlink inside a report's details: its link text stands at Start
// (0-based). Text form: "5;see;http://host/a;b" (the URL may hold ";").
class clsHyperlink {
public:
    qint32 Start() const { return mStart; }
    void setStart(qint32 value) { mStart = value; }
    qint32 Length() const { return qint32(mLinkText.size()); }
    // The position of the link text's last character.
    qint32 Last() const { return mStart + Length() - 1; }
    QString Url() const { return mUrl; }
    void setUrl(const QString& value) { mUrl = value; }
    QString LinkText() const { return mLinkText; }
    void setLinkText(const QString& value) { mLinkText = value; }

    // Error 9 for a text with fewer than two ";".
    void setText(const QString& text);
    QString Text() const;

    std::shared_ptr<clsHyperlink> Copy() const { return std::make_shared<clsHyperlink>(*this); }

private:
    qint32 mStart = 0;
    QString mLinkText;
    QString mUrl;
};
