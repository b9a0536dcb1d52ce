// A small filled shape: the attach and handle indicators.
#pragma once

#include <QColor>
#include <QWidget>

namespace brelgo {

class ShapeIndicator final : public QWidget {
    Q_OBJECT
    // Reached by name from the link, so it is a property, not only a setter.
    Q_PROPERTY(QColor FillColor READ fillColor WRITE setFillColor)

public:
    explicit ShapeIndicator(QWidget* parent = nullptr);

    QColor fillColor() const { return fill_; }
    void setFillColor(const QColor& colour);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor fill_ = Qt::white;
};

}  // namespace brelgo
