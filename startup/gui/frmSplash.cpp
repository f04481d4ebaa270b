/*
 * Paints the start-up window directly, without child widgets: a gradient with a frame, the title
 * in the upper half and the version in the lower.
 */
#include "startup/gui/frmSplash.h"

#include "core/Local.h"
#include "core/Version.h"
#include "core/gui/FormUtil.h"

#include <QLinearGradient>
#include <QPainter>

frmSplash::frmSplash()
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmSplash"));
    // At 15 twips to the pixel this is 416 by 248 pixels. Centring needs the final size, so it
    // follows.
    Twips::SetClientSize(this, 6240, 3720);
    UTIL::CenterForm(this);
}

void frmSplash::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QLinearGradient sky(rect().topLeft(), rect().bottomRight());
    sky.setColorAt(0, QColor(0x1F, 0x3A, 0x68));
    sky.setColorAt(1, QColor(0x4A, 0x7B, 0xB7));
    p.fillRect(rect(), sky);
    p.setPen(QColor(0xFF, 0xD2, 0x4A));
    // A one-pixel pen draws the right and bottom edges just outside the rectangle, so it is made
    // one smaller to stay visible.
    p.drawRect(rect().adjusted(0, 0, -1, -1));

    p.setPen(Qt::white);
    QFont title = font();
    title.setPointSizeF(title.pointSizeF() * 2.4);
    title.setBold(true);
    p.setFont(title);
    const QRect top = rect().adjusted(0, 0, 0, -height() / 2);
    p.drawText(top, Qt::AlignHCenter | Qt::AlignBottom, Local::ResolveLocString(3013));

    QFont small = font();
    p.setFont(small);
    const QRect bottom = rect().adjusted(0, height() / 2 + 8, 0, 0);
    p.drawText(bottom, Qt::AlignHCenter | Qt::AlignTop,
               Local::ResolveLocString(3005, {QStringLiteral("$VerNum"), App::VersionText()}));
}
