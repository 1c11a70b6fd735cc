#pragma once

#include <QByteArray>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>
#include <vector>

class QWidget;

// A Designer .ui read once into a compact tree whose property values are already converted, so
// building a form from it is creating widgets and setting properties, as compiled code does.
// The reader knows the absolutely placed forms of this system (widgets, properties, tab
// stops); a .ui holding anything else (layouts, actions, connections, unknown value kinds) is
// not understood, and the caller builds that one with Qt's own loader instead.
namespace UiForm {

struct Property
{
    enum class Kind { Value, Geometry, Enum, Icon, Pixmap };
    QByteArray name;
    Kind kind = Kind::Value;
    QVariant value; // QString, bool, int, double, QRect, QFont, QStringList, or the enum text
};

struct Widget
{
    QString className;
    QString name;
    std::vector<Property> properties;
    std::vector<Widget> children;
};

struct Form
{
    Widget root;
    QStringList tabStops;
    std::optional<QPoint> designedPosition; // the root geometry's position, when it has one
};

// Reads a .ui; nullopt when it holds something this reader does not handle.
std::optional<Form> read(const QByteArray &xml);

// Builds a form's widgets on `root`. `widgetFor(className, name, parent)` gives the widget of a
// child (an existing one to reuse, or a new one); it throws when it cannot. Throws EAppError
// naming the widget and property when a stored value does not fit its property.
using WidgetFor = std::function<QWidget *(const QString &, const QString &, QWidget *)>;
void build(const Form &form, QWidget *root, const WidgetFor &widgetFor, const QString &resource);

} // namespace UiForm
