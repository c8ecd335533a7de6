// The visual style "Light": the till's own light palette and style sheet on the Fusion style.
#pragma once

class QApplication;

// Applies the style; returns false (and leaves the platform style) when Fusion is missing.
bool ApplyLightStyle(QApplication &app);
