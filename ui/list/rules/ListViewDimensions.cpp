#include "ui/list/rules/ListViewDimensions.h"

#include "core/UTIL.h"

namespace {

float field(const QString& text, int n)
{
    return float(UTIL::Val(UTIL::GetDelimitedField(text, n)));
}

} // namespace

QString ListViewDimensions::Format(const Geometry& g)
{
    QString s;
    for (const float v : {g.Top, g.Left, g.Height, g.Width})
        s += UTIL::NumberText(double(v), 7) + u';';
    return s;
}

ListViewDimensions::Geometry ListViewDimensions::Parse(const QString& text)
{
    Geometry g;
    g.Top = std::max(0.0f, field(text, 1));
    g.Left = std::max(0.0f, field(text, 2));
    g.Height = field(text, 3);
    g.Width = field(text, 4);
    return g;
}
