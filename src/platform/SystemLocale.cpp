#include "platform/SystemLocale.h"

#include <clocale>

#include <QByteArray>
#include <QLocale>

namespace {

bool preset = false;
bool hadLcAll = false;
QByteArray oldLcAll;

} // namespace

void presetGermanSystemLocale()
{
    hadLcAll = qEnvironmentVariableIsSet("LC_ALL");
    oldLcAll = qgetenv("LC_ALL");
    qputenv("LC_ALL", "de_DE.UTF-8");
    preset = true;
}

void settleSystemLocale()
{
    if (!preset)
        return;
    preset = false;
    // Qt takes the system's locale from the environment now, and keeps it.
    (void)QLocale::system().name();
    if (hadLcAll)
        qputenv("LC_ALL", oldLcAll);
    else
        qunsetenv("LC_ALL");
    std::setlocale(LC_ALL, "");
}
