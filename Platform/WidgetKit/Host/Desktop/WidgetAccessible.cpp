/*
 * Gives a drawing area a tree of accessible objects, so that screen readers can read and activate
 * what is merely painted. accessibleDrawingAreaNew makes a widget whose ATK object is the
 * container, and setAccessibleContent fills it from a described tree: a tree of the same shape
 * updates the existing objects, any other replaces them. Readers then call the ATK functions
 * below, which answer from the data kept in each object. Actions climb from the element to the
 * container for its opener and run it later from an idle callback.
 */
#include "WidgetKit/Host/Desktop/WidgetAccessible.h"

#include <gtk/gtk-a11y.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace widgetkit {
namespace {

using Opener = std::function<void(const std::string& url)>;

// The one action of a button and of the container: a click, the name GTK's own buttons give it and
// the one readers look for.
constexpr const char* kClickAction = "click";

// MARK: What the objects hold

// An element of the tree. Its parent is a weak pointer, not ATK's own (a reference): the parent
// holds its children, and a cycle would keep a window's objects alive for good.
struct ElementData {
    ui::AccessibilityRole role = ui::AccessibilityRole::staticText;
    std::optional<std::string> label;
    ui::Rect frame;  // widget points
    std::optional<std::string> url;
    std::vector<AtkObject*> children;  // a reference each
    // GObject writes null here when the parent dies. It is given the address of this very field,
    // so the ElementData must stay where it was allocated.
    AtkObject* parent = nullptr;
    // Set once: the lists of children are replaced as a whole, never reordered.
    int index = 0;
    bool defunct = false;  // removed from the tree: readers that still hold it are told so
};

// The container: the drawing area's accessible.
struct AreaData {
    // Dropped with the widget, so that an action scheduled before then does nothing after.
    std::shared_ptr<const Opener> open;
    std::vector<AtkObject*> children;  // a reference each
    // When empty, areaName falls back on GTK's own name.
    std::string name;
    std::optional<std::string> url;
    // Kept finite and above zero by setAccessibleContent.
    double devicePixelsPerPoint = 1;
};

// MARK: GObject types

struct VexlaAccessibleElement {
    // First in the struct, as GObject requires: a pointer to the object is also a pointer to its
    // parent type.
    AtkObject parent_instance;
    // Held by pointer because GObject allocates the instance as plain zeroed memory and runs no
    // C++ constructors or destructors on it. The init function makes it and finalize deletes it.
    ElementData* data;
};
struct VexlaAccessibleElementClass {
    AtkObjectClass parent_class;
};

struct VexlaAccessibleButton {
    // Begins with the element's layout, so elementData and the element's ATK functions work on a
    // button unchanged.
    VexlaAccessibleElement parent_instance;
};
struct VexlaAccessibleButtonClass {
    VexlaAccessibleElementClass parent_class;
};

struct VexlaAreaAccessible {
    GtkWidgetAccessible parent_instance;
    AreaData* data;
};
struct VexlaAreaAccessibleClass {
    GtkWidgetAccessibleClass parent_class;
};

struct VexlaWidgetArea {
    GtkDrawingArea parent_instance;
};
struct VexlaWidgetAreaClass {
    GtkDrawingAreaClass parent_class;
};

// Declared ahead because the type macros below refer to them.
void vexla_accessible_element_component_init(AtkComponentIface* iface);
void vexla_accessible_button_action_init(AtkActionIface* iface);
void vexla_area_accessible_action_init(AtkActionIface* iface);

G_DEFINE_TYPE_WITH_CODE(VexlaAccessibleElement, vexla_accessible_element, ATK_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_COMPONENT, vexla_accessible_element_component_init))
G_DEFINE_TYPE_WITH_CODE(VexlaAccessibleButton, vexla_accessible_button, vexla_accessible_element_get_type(),
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_ACTION, vexla_accessible_button_action_init))
G_DEFINE_TYPE_WITH_CODE(VexlaAreaAccessible, vexla_area_accessible, GTK_TYPE_WIDGET_ACCESSIBLE,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_ACTION, vexla_area_accessible_action_init))
G_DEFINE_TYPE(VexlaWidgetArea, vexla_widget_area, GTK_TYPE_DRAWING_AREA)

bool isElement(gpointer object) {
    // True for buttons too, whose type derives from the element's.
    return G_TYPE_CHECK_INSTANCE_TYPE(object, vexla_accessible_element_get_type()) != FALSE;
}
bool isArea(gpointer object) {
    return G_TYPE_CHECK_INSTANCE_TYPE(object, vexla_area_accessible_get_type()) != FALSE;
}
// The cast is unchecked, so the object must be an element or a button. An AtkComponent or
// AtkAction pointer will do as well, since a GObject interface pointer is the address of the
// instance itself.
ElementData& elementData(gpointer object) {
    return *reinterpret_cast<VexlaAccessibleElement*>(object)->data;
}
AreaData& areaData(gpointer object) {
    return *reinterpret_cast<VexlaAreaAccessible*>(object)->data;
}

// MARK: Building and replacing elements

AtkRole atkRole(ui::AccessibilityRole role) {
    switch (role) {
        case ui::AccessibilityRole::staticText:
            return ATK_ROLE_LABEL;
        // A push button, as the tree calls it: readers say "button" and activate it by its click
        // action. A link role would make them look for the hypertext of a document around it.
        case ui::AccessibilityRole::button:
            return ATK_ROLE_PUSH_BUTTON;
        case ui::AccessibilityRole::container:
            return ATK_ROLE_PANEL;
    }
    return ATK_ROLE_UNKNOWN;
}

// Builds the element and, by recursion, everything under it. The caller owns the one reference
// returned; a child's reference belongs to its parent's list.
AtkObject* newElement(const ui::AccessibilityElement& element, AtkObject* parent, int index) {
    // The type is fixed at creation, so an element cannot turn into a button later; sameShape
    // therefore compares roles.
    const GType type = element.role == ui::AccessibilityRole::button ? vexla_accessible_button_get_type()
                                                                     : vexla_accessible_element_get_type();
    auto* object = ATK_OBJECT(g_object_new(type, nullptr));
    ElementData& data = elementData(object);
    data.role = element.role;
    data.label = element.label;
    data.frame = element.frame;
    data.url = element.url;
    data.index = index;
    data.parent = parent;
    // Must be matched by the removal in elementFinalize, as the parent may outlive this element.
    g_object_add_weak_pointer(G_OBJECT(parent), reinterpret_cast<gpointer*>(&data.parent));
    atk_object_set_role(object, atkRole(element.role));
    for (std::size_t i = 0; i < element.children.size(); ++i) {
        data.children.push_back(newElement(element.children[i], object, static_cast<int>(i)));
    }
    return object;
}

std::vector<AtkObject*> newElements(const std::vector<ui::AccessibilityElement>& elements,
                                    AtkObject* parent) {
    std::vector<AtkObject*> objects;
    objects.reserve(elements.size());
    for (std::size_t i = 0; i < elements.size(); ++i) {
        objects.push_back(newElement(elements[i], parent, static_cast<int>(i)));
    }
    return objects;
}

// Marks the whole subtree, since a reader may hold a grandchild and nothing above it.
void markDefunct(AtkObject* object) {
    ElementData& data = elementData(object);
    data.defunct = true;
    for (AtkObject* child : data.children) markDefunct(child);
}

// Gives up the list's references. An object that a reader still holds lives on, but answers as
// defunct from now on.
void release(std::vector<AtkObject*>& objects) {
    for (AtkObject* object : objects) {
        markDefunct(object);
        g_object_unref(object);
    }
    objects.clear();
}

// True when the count and the roles agree at each depth; labels, frames and URLs may differ. A
// label followed by a button does not match a button followed by a label.
bool sameShape(const std::vector<AtkObject*>& objects,
               const std::vector<ui::AccessibilityElement>& elements) {
    if (objects.size() != elements.size()) return false;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        const ElementData& data = elementData(objects[i]);
        if (data.role != elements[i].role || !sameShape(data.children, elements[i].children)) return false;
    }
    return true;
}

void emitBoundsChanged(AtkObject* object) {
    AtkRectangle rectangle{0, 0, 0, 0};
    atk_component_get_extents(ATK_COMPONENT(object), &rectangle.x, &rectangle.y, &rectangle.width,
                              &rectangle.height, ATK_XY_SCREEN);
    g_signal_emit_by_name(object, "bounds-changed", &rectangle);
}

// The objects keep their identity: a reader that rests on the score hears its new value.
void update(const std::vector<AtkObject*>& objects, const std::vector<ui::AccessibilityElement>& elements) {
    // Relies on sameShape having been true, since elements[i] is read without a check of its size.
    for (std::size_t i = 0; i < objects.size(); ++i) {
        ElementData& data = elementData(objects[i]);
        const ui::AccessibilityElement& element = elements[i];
        data.url = element.url;
        if (data.label != element.label) {
            // Stored before the notification, so that a listener which asks for the name at once
            // gets the new one.
            data.label = element.label;
            g_object_notify(G_OBJECT(objects[i]), "accessible-name");
        }
        update(data.children, element.children);
        if (data.frame != element.frame) {
            data.frame = element.frame;
            emitBoundsChanged(objects[i]);
        }
    }
}

void replace(AtkObject* area, std::vector<AtkObject*>& objects,
             const std::vector<ui::AccessibilityElement>& elements) {
    // From the last to the first, so that each index announced is still right for a reader that
    // removes children as it is told: three children go as 2, 1, 0. An empty list skips the loop.
    for (std::size_t i = objects.size(); i-- > 0;) {
        markDefunct(objects[i]);
        atk_object_notify_state_change(objects[i], ATK_STATE_DEFUNCT, TRUE);
        g_signal_emit_by_name(area, "children-changed::remove", static_cast<guint>(i), objects[i]);
    }
    // Not until the signals have been sent, because they pass the objects along.
    release(objects);
    // The new list is in place before the first "add", so a reader that asks for the child in
    // reply finds it.
    objects = newElements(elements, area);
    for (std::size_t i = 0; i < objects.size(); ++i) {
        g_signal_emit_by_name(area, "children-changed::add", static_cast<guint>(i), objects[i]);
    }
}

// MARK: Where an element is

AtkObject* areaOf(AtkObject* object) {
    while (object != nullptr && isElement(object)) object = elementData(object).parent;
    // Null when the chain is broken, that is when some parent above has died and its weak pointer
    // was cleared.
    return object != nullptr && isArea(object) ? object : nullptr;
}

// Converting a double outside the range of int is undefined, hence the clamp. Half the range
// leaves room for adding the origin: 3e9 becomes 1073741823, and a value that is not finite
// becomes 0.
gint pixel(double value) {
    if (!std::isfinite(value)) return 0;
    return static_cast<gint>(
        std::clamp(value, static_cast<double>(INT_MIN / 2), static_cast<double>(INT_MAX / 2)));
}

// A frame in widget points as the toolkit's pixels, from the area's origin in the given coordinates
// (the screen, the window, or the parent element).
void elementExtents(AtkComponent* component, gint* x, gint* y, gint* width, gint* height, AtkCoordType type) {
    *x = 0;
    *y = 0;
    *width = 0;
    *height = 0;
    const ElementData& data = elementData(component);
    AtkObject* area = areaOf(ATK_OBJECT(component));
    // The zeros set above are the answer for an element that is no longer in a living tree.
    if (data.defunct || area == nullptr) return;
    GtkWidget* widget = gtk_accessible_get_widget(GTK_ACCESSIBLE(area));
    if (widget == nullptr) return;
    // GTK counts in logical pixels, so the device pixels are divided by the widget's scale factor:
    // 3 device pixels per point at scale 2 make 1.5 per point.
    const double perPoint =
        areaData(area).devicePixelsPerPoint / std::max(1, gtk_widget_get_scale_factor(widget));

    gint originX = 0;
    gint originY = 0;
    ui::Point from{0, 0};
    // Frames are measured from the area's origin at each depth, so the parent's corner is
    // subtracted here. A child of the area itself needs no subtraction.
    if (type == ATK_XY_PARENT) {
        if (data.parent != nullptr && isElement(data.parent)) {
            const ui::Rect& parentFrame = elementData(data.parent).frame;
            from = ui::Point{parentFrame.x, parentFrame.y};
        }
    } else {
        atk_component_get_extents(ATK_COMPONENT(area), &originX, &originY, nullptr, nullptr, type);
    }
    // Rounded outward, so that pixels covered in part are included. At 1.5 per point a frame from
    // 3 with width 5 runs from 4.5 to 12, which gives left 4, right 12 and width 8.
    const double left = std::floor((data.frame.x - from.x) * perPoint);
    const double top = std::floor((data.frame.y - from.y) * perPoint);
    const double right = std::ceil((data.frame.x + data.frame.width - from.x) * perPoint);
    const double bottom = std::ceil((data.frame.y + data.frame.height - from.y) * perPoint);
    *x = originX + pixel(left);
    *y = originY + pixel(top);
    *width = pixel(right - left);
    *height = pixel(bottom - top);
}

// MARK: Actions

struct PendingOpen {
    // Weak, so that a waiting callback does not keep the opener alive after the widget has dropped
    // it.
    std::weak_ptr<const Opener> open;
    // A copy, because new content may replace the element's URL before the callback runs.
    std::string url;
};

// After the reader's call has returned, as GTK's own buttons act: what the URL opens may take a
// while, and the reader waits for the answer.
gboolean scheduleOpen(const AreaData& area, const std::optional<std::string>& url) {
    // Without a URL or an opener there is nothing to schedule and the reader is told so. TRUE
    // means that the opening is scheduled, not that it has happened.
    if (!url || !area.open) return FALSE;
    g_idle_add_full(
        G_PRIORITY_DEFAULT_IDLE,
        +[](gpointer pending) {
            const auto* opening = static_cast<PendingOpen*>(pending);
            // The locked pointer keeps the opener alive through the call, even if the call itself
            // destroys the widget.
            if (const std::shared_ptr<const Opener> open = opening->open.lock()) (*open)(opening->url);
            return gboolean{G_SOURCE_REMOVE};
        },
        new PendingOpen{area.open, *url},
        +[](gpointer pending) { delete static_cast<PendingOpen*>(pending); });
    return TRUE;
}

// A button without a URL, or one removed from the tree, offers no action.
gint buttonActionCount(AtkAction* action) {
    const ElementData& data = elementData(action);
    return data.url && !data.defunct ? 1 : 0;
}

gboolean buttonDoAction(AtkAction* action, gint index) {
    const ElementData& data = elementData(action);
    AtkObject* area = areaOf(ATK_OBJECT(action));
    // The area is needed for its opener, so a button cut off from it refuses the action.
    if (index != 0 || data.defunct || area == nullptr) return FALSE;
    return scheduleOpen(areaData(area), data.url);
}

const gchar* buttonActionName(AtkAction* action, gint index) {
    return index == 0 && buttonActionCount(action) == 1 ? kClickAction : nullptr;
}

// The text belongs to the element and lasts until its URL changes or the element is finalized.
const gchar* buttonActionDescription(AtkAction* action, gint index) {
    const ElementData& data = elementData(action);
    return index == 0 && data.url ? data.url->c_str() : nullptr;
}

// Unlike the elements, the container holds the opener itself and can look at it directly.
gint areaActionCount(AtkAction* action) {
    const AreaData& data = areaData(action);
    return data.url && data.open ? 1 : 0;
}

gboolean areaDoAction(AtkAction* action, gint index) {
    return index == 0 ? scheduleOpen(areaData(action), areaData(action).url) : FALSE;
}

const gchar* areaActionName(AtkAction* action, gint index) {
    return index == 0 && areaActionCount(action) == 1 ? kClickAction : nullptr;
}

const gchar* areaActionDescription(AtkAction* action, gint index) {
    const AreaData& data = areaData(action);
    return index == 0 && data.url ? data.url->c_str() : nullptr;
}

// MARK: The element class

void vexla_accessible_element_init(VexlaAccessibleElement* self) {
    self->data = new ElementData;
}

void elementFinalize(GObject* object) {
    ElementData* data = reinterpret_cast<VexlaAccessibleElement*>(object)->data;
    // Without this the parent, on dying, would write null into the freed ElementData.
    if (data->parent != nullptr) {
        g_object_remove_weak_pointer(G_OBJECT(data->parent), reinterpret_cast<gpointer*>(&data->parent));
    }
    // GObject cleared the weak pointers to this object when it was disposed, so children that
    // outlive it already have a null parent.
    release(data->children);
    delete data;
    G_OBJECT_CLASS(vexla_accessible_element_parent_class)->finalize(object);
}

const gchar* elementName(AtkObject* object) {
    const ElementData& data = elementData(object);
    return data.label ? data.label->c_str() : nullptr;
}

// Borrowed, with no reference added, as ATK expects of get_parent; elementChild does add one,
// which the caller must release.
AtkObject* elementParent(AtkObject* object) {
    return elementData(object).parent;
}

gint elementIndexInParent(AtkObject* object) {
    const ElementData& data = elementData(object);
    // ATK's answer for an object that has no place under a parent.
    return data.defunct || data.parent == nullptr ? -1 : data.index;
}

gint elementChildCount(AtkObject* object) {
    return static_cast<gint>(elementData(object).children.size());
}

AtkObject* elementChild(AtkObject* object, gint index) {
    const std::vector<AtkObject*>& children = elementData(object).children;
    if (index < 0 || static_cast<std::size_t>(index) >= children.size()) return nullptr;
    return ATK_OBJECT(g_object_ref(children[static_cast<std::size_t>(index)]));
}

AtkStateSet* elementStates(AtkObject* object) {
    // The parent class returns a new set, which is extended here and handed to the caller with its
    // reference.
    AtkStateSet* states = ATK_OBJECT_CLASS(vexla_accessible_element_parent_class)->ref_state_set(object);
    const ElementData& data = elementData(object);
    AtkObject* area = areaOf(object);
    GtkWidget* widget = area == nullptr ? nullptr : gtk_accessible_get_widget(GTK_ACCESSIBLE(area));
    // An element counts as defunct also when its widget has gone, even if it was never marked
    // itself.
    if (data.defunct || widget == nullptr) {
        atk_state_set_add_state(states, ATK_STATE_DEFUNCT);
        return states;
    }
    // Readers review what is showing; none of it takes the focus.
    atk_state_set_add_state(states, ATK_STATE_ENABLED);
    atk_state_set_add_state(states, ATK_STATE_SENSITIVE);
    atk_state_set_add_state(states, ATK_STATE_VISIBLE);
    // Visible but not showing is the state while the widget is unmapped, as in a hidden window.
    if (gtk_widget_get_mapped(widget)) atk_state_set_add_state(states, ATK_STATE_SHOWING);
    return states;
}

// The button class starts as a copy of this one, so these functions serve buttons as well.
void vexla_accessible_element_class_init(VexlaAccessibleElementClass* klass) {
    G_OBJECT_CLASS(klass)->finalize = elementFinalize;
    AtkObjectClass* atk = ATK_OBJECT_CLASS(klass);
    atk->get_name = elementName;
    atk->get_parent = elementParent;
    atk->get_index_in_parent = elementIndexInParent;
    atk->get_n_children = elementChildCount;
    atk->ref_child = elementChild;
    atk->ref_state_set = elementStates;
}

void vexla_accessible_element_component_init(AtkComponentIface* iface) {
    iface->get_extents = elementExtents;
}

// Nothing to set up: the data comes from the element's init, which GObject runs first, and the
// action functions are installed through the interface.
void vexla_accessible_button_init(VexlaAccessibleButton*) {}
void vexla_accessible_button_class_init(VexlaAccessibleButtonClass*) {}

void vexla_accessible_button_action_init(AtkActionIface* iface) {
    iface->get_n_actions = buttonActionCount;
    iface->do_action = buttonDoAction;
    iface->get_name = buttonActionName;
    iface->get_description = buttonActionDescription;
}

// MARK: The container class

void vexla_area_accessible_init(VexlaAreaAccessible* self) {
    self->data = new AreaData;
}

void areaFinalize(GObject* object) {
    AreaData* data = reinterpret_cast<VexlaAreaAccessible*>(object)->data;
    // Before the delete, because it walks the list inside the data.
    release(data->children);
    delete data;
    G_OBJECT_CLASS(vexla_area_accessible_parent_class)->finalize(object);
}

const gchar* areaName(AtkObject* object) {
    const AreaData& data = areaData(object);
    if (!data.name.empty()) return data.name.c_str();
    return ATK_OBJECT_CLASS(vexla_area_accessible_parent_class)->get_name(object);
}

gint areaChildCount(AtkObject* object) {
    return static_cast<gint>(areaData(object).children.size());
}

AtkObject* areaChild(AtkObject* object, gint index) {
    const std::vector<AtkObject*>& children = areaData(object).children;
    if (index < 0 || static_cast<std::size_t>(index) >= children.size()) return nullptr;
    return ATK_OBJECT(g_object_ref(children[static_cast<std::size_t>(index)]));
}

// The widget is gone: so are its elements and what its actions would open.
void areaWidgetUnset(GtkAccessible* accessible) {
    AreaData& data = areaData(accessible);
    release(data.children);
    // Drops the area's strong reference, so that the weak pointers of openings still waiting find
    // nothing.
    data.open.reset();
    data.url.reset();
    auto* parent = GTK_ACCESSIBLE_CLASS(vexla_area_accessible_parent_class);
    // A class may leave this hook null, hence the test before chaining up.
    if (parent->widget_unset != nullptr) parent->widget_unset(accessible);
}

void vexla_area_accessible_class_init(VexlaAreaAccessibleClass* klass) {
    G_OBJECT_CLASS(klass)->finalize = areaFinalize;
    AtkObjectClass* atk = ATK_OBJECT_CLASS(klass);
    atk->get_name = areaName;
    atk->get_n_children = areaChildCount;
    atk->ref_child = areaChild;
    GTK_ACCESSIBLE_CLASS(klass)->widget_unset = areaWidgetUnset;
}

void vexla_area_accessible_action_init(AtkActionIface* iface) {
    iface->get_n_actions = areaActionCount;
    iface->do_action = areaDoAction;
    iface->get_name = areaActionName;
    iface->get_description = areaActionDescription;
}

// MARK: The drawing area

void vexla_widget_area_init(VexlaWidgetArea*) {}

void vexla_widget_area_class_init(VexlaWidgetAreaClass* klass) {
    GtkWidgetClass* widget = GTK_WIDGET_CLASS(klass);
    // Makes gtk_widget_get_accessible create the container type above for this widget, which is
    // what isArea then recognises.
    gtk_widget_class_set_accessible_type(widget, vexla_area_accessible_get_type());
    gtk_widget_class_set_accessible_role(widget, ATK_ROLE_PANEL);
}

}  // namespace

// The widget comes back with a floating reference, as new GTK widgets do, and the container that
// receives it takes ownership.
GtkWidget* accessibleDrawingAreaNew(std::function<void(const std::string& url)> open) {
    GtkWidget* area = GTK_WIDGET(g_object_new(vexla_widget_area_get_type(), nullptr));
    AtkObject* accessible = gtk_widget_get_accessible(area);
    // The check protects the unchecked cast in areaData. With an empty `open` the opener stays
    // null and no action can be scheduled.
    if (isArea(accessible) && open) {
        areaData(accessible).open = std::make_shared<const Opener>(std::move(open));
    }
    return area;
}

void setAccessibleContent(GtkWidget* area, const AccessibleContent& content) {
    if (!G_TYPE_CHECK_INSTANCE_TYPE(area, vexla_widget_area_get_type())) return;
    AtkObject* accessible = gtk_widget_get_accessible(area);
    if (!isArea(accessible)) return;
    AreaData& data = areaData(accessible);
    // Set before the elements change, because their "bounds-changed" signals compute extents with
    // this scale. Zero, a negative value, NaN and infinity become 1.
    data.devicePixelsPerPoint =
        std::isfinite(content.devicePixelsPerPoint) && content.devicePixelsPerPoint > 0
            ? content.devicePixelsPerPoint
            : 1;
    data.url = content.tree ? content.tree->url : content.fallbackURL;

    // Stands in for the children when there is no tree. If the area has none either, the shapes
    // match and nothing is announced; otherwise the old ones are removed.
    const std::vector<ui::AccessibilityElement> none;
    const std::vector<ui::AccessibilityElement>& elements = content.tree ? content.tree->children : none;
    if (sameShape(data.children, elements)) {
        update(data.children, elements);
    } else {
        replace(accessible, data.children, elements);
    }

    // The tree's own label comes first; the fallback serves when there is no tree or the tree
    // carries no label.
    const std::string name =
        content.tree && content.tree->label ? *content.tree->label : content.fallbackName;
    if (name != data.name) {
        data.name = name;
        g_object_notify(G_OBJECT(accessible), "accessible-name");
    }
    // Sent on each call, even when names and frames are unchanged.
    g_signal_emit_by_name(accessible, "visible-data-changed");
}

}  // namespace widgetkit
