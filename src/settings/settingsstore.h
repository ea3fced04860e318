#pragma once

// The process-wide settings, named after their stored values, with their values at start.
struct SettingsValues {
    bool OnTop = false;
    bool IconInTray = true;
    bool Transparent = true;
    bool RunOnWinStartup = false;
    bool StoreDataInExeFolder = false;
    bool WordWrap = true;
    int Transparency = 15;
    double Divider = 0.45;
};

extern SettingsValues Settings;
