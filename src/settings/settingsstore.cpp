#include "settings/settingsstore.h"

SettingsValues Settings;
