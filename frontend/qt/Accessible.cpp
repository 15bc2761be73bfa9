/*
 * Describes the value lines, the swatch and the zoom to Qt's accessibility layer.
 * InstallAccessibility registers Factory, which Qt calls with an object's class name when it needs
 * an interface for it. The interfaces keep no copy of a text or colour: they ask the widget on
 * each query, so the answers follow what is on screen.
 */
#include "frontend/qt/Accessible.h"

#include <QAccessible>
#include <QAccessibleWidget>

#include <cstring>

#include "core/Accessible.h"
#include "frontend/qt/ColorSwatch.h"
#include "frontend/qt/ValueLabel.h"
#include "frontend/qt/ZoomView.h"

namespace {

// A value line: static text whose name is its caption and whose text is
// the value it shows.
class TValueLineAccessible final : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    TValueLineAccessible(TValueLabel* w, core::TValueLine line)
        : QAccessibleWidget(w, QAccessible::StaticText), line_(line) {}

    // Qt finds the text interface only through this call. The cast matters because the result is a
    // void pointer: it must point at the second base, not at the start of the object.
    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    QString text(QAccessible::Text t) const override {
        switch (t) {
        case QAccessible::Name: return QString::fromStdString(core::LineName(line_));
        case QAccessible::Value: return Value();
        default: return QAccessibleWidget::text(t);
        }
    }

    QString text(int start, int end) const override {
        const QString v = Value();
        // A negative or too large end means the end of the text, and start is held within 0 and
        // end. For "At: 1,2", text(2, -1) gives ": 1,2"; a reversed range gives an empty string.
        if (end < 0 || end > v.size())
            end = static_cast<int>(v.size());
        start = qBound(0, start, end);
        return v.mid(start, end - start);
    }
    int characterCount() const override { return static_cast<int>(Value().size()); }
    // From here on, the members the text interface demands answer for a line without selection,
    // caret or character geometry.
    void selection(int, int* start, int* end) const override { *start = *end = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QRect characterRect(int) const override { return QRect(); }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* start, int* end) const override {
        *start = *end = offset;
        return QString();
    }

private:
    // The cast relies on the constructor, which accepts only a TValueLabel.
    QString Value() const { return static_cast<const TValueLabel*>(widget())->text(); }
    core::TValueLine line_;
};

// A picture with a name: the swatch (its colour) and the zoom.
class TPictureAccessible final : public QAccessibleWidget {
public:
    explicit TPictureAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::Graphic) {}

    QString text(QAccessible::Text t) const override {
        if (t != QAccessible::Name)
            return QAccessibleWidget::text(t);
        // The cast gives null for the zoom, which then gets its fixed name.
        if (const auto* s = qobject_cast<const TColorSwatch*>(widget()))
            return QString::fromStdString(core::SwatchName(s->BaseColor()));
        return QLatin1String(core::kZoomName);
    }
};

QAccessibleInterface* Factory(const QString& className, QObject* object) {
    // Class names are compared as text, so renaming a widget class means changing them here too.
    if (className == QLatin1String("TValueLabel")) {
        auto* w = static_cast<TValueLabel*>(object);
        const QByteArray name = w->objectName().toLatin1();
        // The label's object name must equal a value child's name in the layout, which tells the
        // line it shows. With no match the null result lets Qt try the base class.
        for (const core::TChild& c : core::Children())
            if (c.Kind == core::TChildKind::Value && std::strcmp(c.Name, name.constData()) == 0)
                return new TValueLineAccessible(w, static_cast<core::TValueLine>(c.Line));
        return nullptr;
    }
    if (className == QLatin1String("TColorSwatch") || className == QLatin1String("TZoomView"))
        return new TPictureAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

}  // namespace

// Install before the widgets are first queried, as Qt caches the interface it made for an object.
void InstallAccessibility() { QAccessible::installFactory(Factory); }
