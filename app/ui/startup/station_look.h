#pragma once

class QWidget;

// Gives the application the station's look: the white palette with the accent, the font that
// covers Japanese, and the one stylesheet (assets/style/station.qss). Call it on the UI thread
// once a QApplication exists; calling it again changes nothing.
void applyStationLook();

// Applies the rules of a dynamic property that the code changed after the widget was polished:
// Qt reads a stylesheet's property selectors only when it polishes the widget.
void repolish(QWidget *widget);
