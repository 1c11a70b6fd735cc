/*
 * Reads a Qt Designer .ui into a plain tree of widget nodes and typed property values, then builds
 * that tree onto an existing root widget. The Reader walks the XML by recursive descent and throws
 * NotHandled at any element outside the subset it knows. read turns that into an empty result, and
 * applyUi then falls back to Qt's own loader. build applies the root's properties, then creates
 * the children depth first through the caller's widgetFor, and chains the tab order last. A
 * declared property that refuses its value raises EAppError naming the resource.
 */
#include "uiform.h"

#include "errors.h"

#include <QCoreApplication>
#include <QFont>
#include <QIcon>
#include <QKeySequence>
#include <QMetaEnum>
#include <QMetaProperty>
#include <QPixmap>
#include <QRect>
#include <QWidget>
#include <QXmlStreamReader>

namespace {

// Thrown inside the reader when the .ui holds something it does not handle.
struct NotHandled
{
};

class Reader
{
public:
    explicit Reader(const QByteArray &xml)
        : m_xml(xml)
    {}

    // Accepts only a ui element holding exactly one root widget. Any top-level element outside the
    // listed ones makes the whole layout unhandled rather than partly read.
    UiForm::Form readUi()
    {
        UiForm::Form form;
        bool haveRoot = false;
        if (!nextStart() || m_xml.name() != QLatin1String("ui"))
            throw NotHandled{};
        while (nextChildOf()) {
            const auto name = m_xml.name();
            if (name == QLatin1String("widget")) {
                if (haveRoot)
                    throw NotHandled{};
                form.root = readWidget();
                haveRoot = true;
            } else if (name == QLatin1String("tabstops")) {
                // Tab stops keep their document order, which build later uses as the focus chain.
                while (nextChildOf()) {
                    if (m_xml.name() != QLatin1String("tabstop"))
                        throw NotHandled{};
                    form.tabStops << m_xml.readElementText();
                }
            } else if (name == QLatin1String("class") || name == QLatin1String("customwidgets") ||
                       name == QLatin1String("resources") || name == QLatin1String("author") ||
                       name == QLatin1String("comment") || name == QLatin1String("exportmacro") ||
                       name == QLatin1String("pixmapfunction")) {
                // Classes come from the component registry and resources are compiled in.
                m_xml.skipCurrentElement();
            } else if (name == QLatin1String("connections")) {
                // An empty connections element passes; one with any child makes the layout
                // unhandled.
                if (nextChildOf()) // signal-slot connections are not this system's bindings
                    throw NotHandled{};
            } else {
                throw NotHandled{}; // layout defaults, includes, …
            }
        }
        // hasError catches malformed XML that ended the loop early, so a truncated file is not
        // taken for a short layout.
        if (m_xml.hasError() || !haveRoot)
            throw NotHandled{};
        // If the root listed geometry more than once, the last one wins; without one,
        // designedPosition stays empty.
        for (const UiForm::Property &p : form.root.properties)
            if (p.kind == UiForm::Property::Kind::Geometry)
                form.designedPosition = p.value.toRect().topLeft();
        return form;
    }

private:
    // Advances to the next start element; false at the end of the document.
    bool nextStart()
    {
        // Skips the prolog, comments and processing instructions before the first element.
        while (!m_xml.atEnd()) {
            m_xml.readNext();
            if (m_xml.isStartElement())
                return true;
        }
        return false;
    }

    // Advances to the next child element of the current one; false at its end.
    bool nextChildOf() { return m_xml.readNextStartElement(); }

    // Called with the reader on a widget start element. It recurses for nested widgets, so
    // children keep their document order, and it returns with the reader on this widget's end
    // element.
    UiForm::Widget readWidget()
    {
        UiForm::Widget widget;
        const auto attributes = m_xml.attributes();
        widget.className = attributes.value(QLatin1String("class")).toString();
        widget.name = attributes.value(QLatin1String("name")).toString();
        while (nextChildOf()) {
            const auto name = m_xml.name();
            if (name == QLatin1String("property"))
                widget.properties.push_back(readProperty());
            else if (name == QLatin1String("widget"))
                widget.children.push_back(readWidget());
            else
                throw NotHandled{}; // layouts, actions, attributes, z-order, …
        }
        return widget;
    }

    UiForm::Property readProperty()
    {
        UiForm::Property property;
        property.name = m_xml.attributes().value(QLatin1String("name")).toLatin1();
        // A property element with no value element inside it is not handled.
        if (!nextChildOf())
            throw NotHandled{};
        const auto kind = m_xml.name();
        if (kind == QLatin1String("string")) {
            property.value = m_xml.readElementText();
        } else if (kind == QLatin1String("bool")) {
            // Only the exact text "true" gives true; "True" or "1" read as false.
            property.value = m_xml.readElementText() == QLatin1String("true");
        } else if (kind == QLatin1String("number")) {
            // Text that is not an integer reads as 0.
            property.value = m_xml.readElementText().toInt();
        } else if (kind == QLatin1String("double")) {
            property.value = m_xml.readElementText().toDouble();
        } else if (kind == QLatin1String("enum") || kind == QLatin1String("set")) {
            // Enums and sets stay as text until apply, where the widget's own meta-enum resolves
            // them.
            property.kind = UiForm::Property::Kind::Enum;
            property.value = m_xml.readElementText();
        } else if (kind == QLatin1String("stringlist")) {
            QStringList list;
            while (nextChildOf()) {
                if (m_xml.name() != QLatin1String("string"))
                    throw NotHandled{};
                list << m_xml.readElementText();
            }
            property.value = list;
        } else if (kind == QLatin1String("rect")) {
            property.value = readRect();
            // Only a rect named geometry gets the Geometry kind; any other rect stays a plain
            // value.
            if (property.name == "geometry")
                property.kind = UiForm::Property::Kind::Geometry;
        } else if (kind == QLatin1String("font")) {
            property.value = readFont();
        } else if (kind == QLatin1String("iconset")) {
            property.kind = UiForm::Property::Kind::Icon;
            property.value = readIconPath();
        } else if (kind == QLatin1String("pixmap")) {
            property.kind = UiForm::Property::Kind::Pixmap;
            // The pixmap stays a path here; the picture is loaded only in apply.
            property.value = m_xml.readElementText();
        } else {
            throw NotHandled{};
        }
        // Nothing else may follow the value.
        if (nextChildOf())
            throw NotHandled{};
        return property;
    }

    QRect readRect()
    {
        // Parts the rect leaves out stay 0, so a rect with only x of 5 gives QRect(5, 0, 0, 0).
        int x = 0, y = 0, width = 0, height = 0;
        while (nextChildOf()) {
            const auto name = m_xml.name();
            const int value = m_xml.readElementText().toInt();
            if (name == QLatin1String("x"))
                x = value;
            else if (name == QLatin1String("y"))
                y = value;
            else if (name == QLatin1String("width"))
                width = value;
            else if (name == QLatin1String("height"))
                height = value;
            else
                throw NotHandled{};
        }
        return QRect(x, y, width, height);
    }

    // Only the attributes the .ui names are set, so the rest is inherited from the parent.
    QFont readFont()
    {
        QFont font;
        while (nextChildOf()) {
            const auto name = m_xml.name();
            const QString text = m_xml.readElementText();
            if (name == QLatin1String("family"))
                font.setFamily(text);
            else if (name == QLatin1String("pointsize"))
                font.setPointSize(text.toInt());
            else if (name == QLatin1String("bold"))
                font.setBold(text == QLatin1String("true"));
            else if (name == QLatin1String("italic"))
                font.setItalic(text == QLatin1String("true"));
            else if (name == QLatin1String("underline"))
                font.setUnderline(text == QLatin1String("true"));
            else if (name == QLatin1String("strikeout"))
                font.setStrikeOut(text == QLatin1String("true"));
            else
                throw NotHandled{};
        }
        return font;
    }

    // An icon of one picture (the normal, off state), as this system's layouts have.
    QString readIconPath()
    {
        // With several normaloff entries the last one is kept; an empty iconset gives an empty
        // path.
        QString path;
        while (nextChildOf()) {
            if (m_xml.name() != QLatin1String("normaloff"))
                throw NotHandled{};
            path = m_xml.readElementText();
        }
        return path;
    }

    QXmlStreamReader m_xml;
};

[[noreturn]] void badProperty(const QObject *object, const QByteArray &name,
                              const QString &resource)
{
    throw EAppError(
        QCoreApplication::translate("LayoutLoader", "Propriedade '%1' de '%2' inválida em '%3'.")
            .arg(QString::fromLatin1(name), object->objectName(), resource));
}

// Writes one read property onto the widget by kind. Geometry and enums are written directly, icons
// and pixmaps are built from their path, and plain values go through setProperty.
void apply(QWidget *widget, const UiForm::Property &property, bool isRoot, const QString &resource)
{
    using Kind = UiForm::Property::Kind;
    const QMetaObject *meta = widget->metaObject();
    const int index = meta->indexOfProperty(property.name.constData());
    switch (property.kind) {
    case Kind::Geometry:
        // The root keeps its place in the main window; the layout gives it its size.
        if (isRoot)
            widget->resize(property.value.toRect().size());
        else
            widget->setGeometry(property.value.toRect());
        return;
    case Kind::Enum: {
        // Key names can only be resolved against a declared enum property; a dynamic one has no
        // enumerator.
        if (index < 0 || !meta->property(index).isEnumType())
            badProperty(widget, property.name, resource);
        const QMetaProperty metaProperty = meta->property(index);
        const QMetaEnum enumerator = metaProperty.enumerator();
        // "Qt::StrongFocus" or "QFrame::HLine|…": the keys without their scope.
        QByteArray keys;
        for (const QString &part : property.value.toString().split(QLatin1Char('|'))) {
            const QString key = part.trimmed().section(QStringLiteral("::"), -1);
            if (!keys.isEmpty())
                keys += '|';
            keys += key.toLatin1();
        }
        bool ok = false;
        // For example "Qt::AlignLeft|Qt::AlignVCenter" becomes "AlignLeft|AlignVCenter", which a
        // flag enum combines. A plain enum takes a single key only, so a joined string leaves ok
        // false and raises.
        const int value = enumerator.isFlag() ? enumerator.keysToValue(keys.constData(), &ok)
                                              : enumerator.keyToValue(keys.constData(), &ok);
        if (!ok || !metaProperty.write(widget, value))
            badProperty(widget, property.name, resource);
        return;
    }
    case Kind::Icon: {
        QIcon icon;
        icon.addFile(property.value.toString(), QSize(), QIcon::Normal, QIcon::Off);
        // As for plain values below, only a declared property that refuses the icon is an error.
        if (!widget->setProperty(property.name.constData(), icon) && index >= 0)
            badProperty(widget, property.name, resource);
        return;
    }
    case Kind::Pixmap:
        if (!widget->setProperty(property.name.constData(), QPixmap(property.value.toString())) &&
            index >= 0)
            badProperty(widget, property.name, resource);
        return;
    case Kind::Value:
        break;
    }
    QVariant value = property.value;
    // A .ui stores a shortcut as text, so a declared QKeySequence property gets it parsed into a
    // key sequence first.
    if (index >= 0 && meta->property(index).metaType().id() == QMetaType::QKeySequence)
        value = QKeySequence(value.toString());
    // A name the class does not declare is kept as a dynamic property (setProperty then
    // returns false by design); a declared one must take the value.
    if (!widget->setProperty(property.name.constData(), value) && index >= 0)
        badProperty(widget, property.name, resource);
}

// Depth first: a child's properties are applied before its own children are created. widgetFor may
// hand back a component that already exists, and then only the listed properties change on it.
void buildChildren(const UiForm::Widget &node, QWidget *widget, const UiForm::WidgetFor &widgetFor,
                   const QString &resource)
{
    for (const UiForm::Widget &childNode : node.children) {
        QWidget *child = widgetFor(childNode.className, childNode.name, widget);
        for (const UiForm::Property &property : childNode.properties)
            apply(child, property, false, resource);
        buildChildren(childNode, child, widgetFor, resource);
    }
}

} // namespace

// A NotHandled anywhere in the tree discards the whole reading; nothing has been created yet, so
// the caller can fall back cleanly.
std::optional<UiForm::Form> UiForm::read(const QByteArray &xml)
{
    try {
        return Reader(xml).readUi();
    } catch (const NotHandled &) {
        return std::nullopt;
    }
}

void UiForm::build(const Form &form, QWidget *root, const WidgetFor &widgetFor,
                   const QString &resource)
{
    // The root's properties are applied before any child is created.
    for (const Property &property : form.root.properties)
        apply(root, property, true, resource);
    buildChildren(form.root, root, widgetFor, resource);
    // Tab stops name widgets anywhere under the root; names not found are left out.
    QWidget *previous = nullptr;
    // Found names are chained in order: with stops A, B, C and B missing, A is followed directly
    // by C.
    for (const QString &name : form.tabStops) {
        // findChild searches recursively, so the first widget of that name anywhere under the root
        // is taken.
        QWidget *widget = root->findChild<QWidget *>(name);
        if (!widget)
            continue;
        if (previous)
            QWidget::setTabOrder(previous, widget);
        previous = widget;
    }
}
