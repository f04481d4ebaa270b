#include "model/LinkServices.h"

namespace {
LinkServices& instance()
{
    static LinkServices s;
    return s;
}
} // namespace

LinkServices& Link()
{
    return instance();
}

void ResetLinkServices()
{
    instance() = LinkServices{};
}
