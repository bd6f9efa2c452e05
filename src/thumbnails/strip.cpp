/*
 * Toggles the thumbnail strip and divides the inner width between the views: with a width of 800
 * and a strip of 100, the picture gets 792 when alone and 692 beside it.
 */
#include "mainwindow/form1.h"

namespace quadrivo {

void Form1::menuThumb_Click() {
    const int SW = innerWidth();
    if (menuThumb.checked()) {
        menuThumb.setChecked(false);
        WebBrwT.setVisible(false);
        WebBrwI.setLeft(4);
        Risoluzione.setLeft(WebBrwI.left() + 2);
        WebBrwI.setWidth(SW - 8);
        return;
    }
    menuThumb.setChecked(true);
    WebBrwT.setVisible(true);
    WebBrwI.setLeft(WebBrwT.width() + 4);
    WebBrwI.setWidth((SW - 8) - WebBrwT.width());
    Risoluzione.setLeft(WebBrwI.left() + 2);
    thumbFollowScroll(WebBrwT.GetDocument(), true);
}

}  // namespace quadrivo
