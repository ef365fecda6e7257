#pragma once

#include <QLabel>

// A label that tells when its caption changes. The register keeps its running total in a
// label and formats it whenever it changes, so the signal must come synchronously, inside
// setText, and only for a caption that really differs: writing the same caption again is how
// the formatting comes to rest.
class ChangeLabel : public QLabel
{
    Q_OBJECT

public:
    explicit ChangeLabel(QWidget* parent = nullptr);

    // Hides QLabel::setText on purpose: callers hold a ChangeLabel and must go through here.
    // The label takes the width of its new caption, as the register's labels do.
    void setText(const QString& text);

signals:
    void changed();
};
