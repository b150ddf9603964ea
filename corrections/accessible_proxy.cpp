#include "accessible_proxy.h"

#include <QAbstractScrollArea>
#include <QColor>
#include <QGuiApplication>
#include <QPoint>
#include <QScreen>
#include <QWindow>

#include <cmath>

namespace {

QScreen* screenOf(const QAccessibleInterface* iface) {
    const QWindow* window = iface->window();
    return window && window->screen() ? window->screen() : QGuiApplication::primaryScreen();
}

// Qt keeps a screen's top left corner in device pixels and scales from there.
int toDevice(int logical, int origin, qreal ratio) {
    return origin + static_cast<int>(std::lround((logical - origin) * ratio));
}

int toLogical(int device, int origin, qreal ratio) {
    return origin + static_cast<int>(std::floor((device - origin) / ratio));
}

QRect toDevice(const QRect& logical, const QScreen* screen) {
    if (!correctsDevicePixels() || !screen || logical.isEmpty())
        return logical;
    const qreal ratio = screen->devicePixelRatio();
    const QPoint origin = screen->geometry().topLeft();
    // Edges, not the size, are scaled, so neighbouring controls meet as they are drawn.
    const int left = toDevice(logical.x(), origin.x(), ratio);
    const int top = toDevice(logical.y(), origin.y(), ratio);
    const int right = toDevice(logical.x() + logical.width(), origin.x(), ratio);
    const int bottom = toDevice(logical.y() + logical.height(), origin.y(), ratio);
    return {left, top, right - left, bottom - top};
}

QPoint toLogical(const QPoint& device, const QScreen* screen) {
    if (!correctsDevicePixels() || !screen)
        return device;
    const qreal ratio = screen->devicePixelRatio();
    const QPoint origin = screen->geometry().topLeft();
    return {toLogical(device.x(), origin.x(), ratio), toLogical(device.y(), origin.y(), ratio)};
}

} // namespace

bool correctsDevicePixels() {
    // Every release from 6.4, the least this program builds with, has the fault: measured with
    // 6.4.2, 6.8.2 and 6.11.2.
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

CorrectedAccessible::CorrectedAccessible(QAccessibleInterface* inner) : m_inner(inner) {}

bool CorrectedAccessible::isValid() const {
    return m_inner->isValid();
}

QObject* CorrectedAccessible::object() const {
    return m_inner->object();
}

QWindow* CorrectedAccessible::window() const {
    return m_inner->window();
}

QList<QPair<QAccessibleInterface*, QAccessible::Relation>>
CorrectedAccessible::relations(QAccessible::Relation match) const {
    return m_inner->relations(match);
}

QAccessibleInterface* CorrectedAccessible::focusChild() const {
    return m_inner->focusChild();
}

QAccessibleInterface* CorrectedAccessible::childAt(int x, int y) const {
    // A scroll area's viewport is where its own text lies, not a control of its own.
    const auto* area = qobject_cast<const QAbstractScrollArea*>(object());
    // Widgets are listed from the bottom of the stack up, and the one on top is the one seen.
    for (int i = childCount() - 1; i >= 0; --i) {
        QAccessibleInterface* const candidate = child(i);
        if (!candidate || !candidate->isValid() ||
            (area && candidate->object() == area->viewport()))
            continue;
        // Only a widget's interface comes through this correction; another tells logical pixels.
        const QRect place = dynamic_cast<CorrectedAccessible*>(candidate)
                                ? candidate->rect()
                                : toDevice(candidate->rect(), screenOf(candidate));
        if (place.contains(x, y))
            return candidate;
    }
    return nullptr;
}

QAccessibleInterface* CorrectedAccessible::parent() const {
    return m_inner->parent();
}

QAccessibleInterface* CorrectedAccessible::child(int index) const {
    return m_inner->child(index);
}

int CorrectedAccessible::childCount() const {
    return m_inner->childCount();
}

int CorrectedAccessible::indexOfChild(const QAccessibleInterface* child) const {
    return m_inner->indexOfChild(child);
}

QString CorrectedAccessible::text(QAccessible::Text t) const {
    return m_inner->text(t);
}

void CorrectedAccessible::setText(QAccessible::Text t, const QString& text) {
    m_inner->setText(t, text);
}

QRect CorrectedAccessible::rect() const {
    return toDevice(m_inner->rect(), screenOf(this));
}

QAccessible::Role CorrectedAccessible::role() const {
    return m_inner->role();
}

QAccessible::State CorrectedAccessible::state() const {
    return m_inner->state();
}

QColor CorrectedAccessible::foregroundColor() const {
    return m_inner->foregroundColor();
}

QColor CorrectedAccessible::backgroundColor() const {
    return m_inner->backgroundColor();
}

void* CorrectedAccessible::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::TextInterface)
        return innerText() ? static_cast<QAccessibleTextInterface*>(this) : nullptr;
    return m_inner->interface_cast(type);
}

QAccessibleTextInterface* CorrectedAccessible::innerText() const {
    return m_inner->textInterface();
}

void CorrectedAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const {
    innerText()->selection(selectionIndex, startOffset, endOffset);
}

int CorrectedAccessible::selectionCount() const {
    return innerText()->selectionCount();
}

void CorrectedAccessible::addSelection(int startOffset, int endOffset) {
    innerText()->addSelection(startOffset, endOffset);
}

void CorrectedAccessible::removeSelection(int selectionIndex) {
    innerText()->removeSelection(selectionIndex);
}

void CorrectedAccessible::setSelection(int selectionIndex, int startOffset, int endOffset) {
    innerText()->setSelection(selectionIndex, startOffset, endOffset);
}

int CorrectedAccessible::cursorPosition() const {
    return innerText()->cursorPosition();
}

void CorrectedAccessible::setCursorPosition(int position) {
    innerText()->setCursorPosition(position);
}

QString CorrectedAccessible::text(int startOffset, int endOffset) const {
    return innerText()->text(startOffset, endOffset);
}

int CorrectedAccessible::lookupOffset(int offset,
                                      QAccessible::TextBoundaryType boundaryType) const {
    const int count = characterCount();
    const bool atEnd = offset == -1 || offset == count;
    if (atEnd && count > 0 &&
        (boundaryType == QAccessible::WordBoundary ||
         boundaryType == QAccessible::SentenceBoundary))
        return count - 1;
    return offset;
}

QString CorrectedAccessible::textBeforeOffset(int offset,
                                              QAccessible::TextBoundaryType boundaryType,
                                              int* startOffset, int* endOffset) const {
    return innerText()->textBeforeOffset(offset, boundaryType, startOffset, endOffset);
}

QString CorrectedAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                             int* startOffset, int* endOffset) const {
    return innerText()->textAfterOffset(offset, boundaryType, startOffset, endOffset);
}

QString CorrectedAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                          int* startOffset, int* endOffset) const {
    return innerText()->textAtOffset(lookupOffset(offset, boundaryType), boundaryType, startOffset,
                                     endOffset);
}

int CorrectedAccessible::characterCount() const {
    return innerText()->characterCount();
}

QRect CorrectedAccessible::characterRect(int offset) const {
    return toDevice(innerText()->characterRect(offset), screenOf(this));
}

int CorrectedAccessible::offsetAtPoint(const QPoint& point) const {
    return innerText()->offsetAtPoint(toLogical(point, screenOf(this)));
}

void CorrectedAccessible::scrollToSubstring(int startIndex, int endIndex) {
    innerText()->scrollToSubstring(startIndex, endIndex);
}

QString CorrectedAccessible::attributes(int offset, int* startOffset, int* endOffset) const {
    QString found = innerText()->attributes(offset, startOffset, endOffset);
    const int count = characterCount();
    if (found.isEmpty() && *startOffset == *endOffset && offset >= 0 && offset <= count) {
        *startOffset = 0;
        *endOffset = count;
    }
    return found;
}
