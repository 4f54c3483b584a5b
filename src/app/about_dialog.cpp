/*
 * Lays out the fixed-size about box, with its icon, text and OK button placed in dialog units
 * measured from the box's own font.
 */
#include "app/about_dialog.h"

#include <QLabel>
#include <QPushButton>

#include "app/app_icon.h"
#include "app/control_table.h"
#include "app/dialog_units.h"

namespace varn::app {
namespace {

constexpr DialogSize AboutClientSize = { 235, 55 };

} // namespace

AboutDialog::AboutDialog(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QString::fromUtf8(Caption));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
        | Qt::WindowCloseButtonHint);
    setWindowIcon(applicationIcon());
    setFont(aboutBoxFont());
    // The units are measured from font(), so setFont has to come first; measured before it, every
    // place would follow the inherited font instead.
    const DialogUnits units = DialogUnits::of(font());
    setFixedSize(units.size(AboutClientSize));

    // An icon control shows the icon at its own size from the given corner.
    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("aboutIcon"));
    picture->setPixmap(applicationIconImage(32));
    const QRect iconPlace = units.rect(11, 17, 20, 20);
    // The place is 20 by 20 units, which a small font can turn into fewer than 32 pixels;
    // expandedTo keeps it at 32 by 32 or more, so the picture is not cut off.
    picture->setGeometry(QRect(iconPlace.topLeft(), iconPlace.size().expandedTo(QSize(32, 32))));
    picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    auto* text = new QLabel(QString::fromUtf8(VersionText), this);
    text->setObjectName(QStringLiteral("aboutText"));
    text->setTextFormat(Qt::PlainText);
    text->setGeometry(units.rect(40, 10, 119, 8));

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("aboutOk"));
    ok->setGeometry(units.rect(178, 7, 50, 16));
    ok->setDefault(true);
    ok->setFocus();
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

} // namespace varn::app
