/*
 * Shows a modal question with two custom buttons, makes Keep Uploading both the default and the
 * Escape answer, and reports whether Quit was the button pressed.
 */
#include "Marlowind/Views/Upload/QuitDuringUploadQuestion.h"

#include <QMessageBox>
#include <QPushButton>

namespace mw {

bool askToQuitDuringUpload() {
    // NoButton adds no standard buttons, so only the two buttons added below are offered.
    QMessageBox question(QMessageBox::Question, QStringLiteral("Quit Marlowind?"),
                         QStringLiteral("A recording is still uploading. If you quit now, the "
                                        "upload stops; the recording stays on this computer."),
                         QMessageBox::NoButton);
    question.setAccessibleName(QStringLiteral("Quit Marlowind?"));
    QPushButton* quit = question.addButton(QStringLiteral("Quit"), QMessageBox::AcceptRole);
    QPushButton* keep =
        question.addButton(QStringLiteral("Keep Uploading"), QMessageBox::RejectRole);
    quit->setAccessibleName(QStringLiteral("Quit"));
    keep->setAccessibleName(QStringLiteral("Keep Uploading"));
    question.setDefaultButton(keep);
    question.setEscapeButton(keep);
    question.exec();
    // Escape or Keep Uploading leaves clickedButton() different from quit, which gives false.
    return question.clickedButton() == quit;
}

}  // namespace mw
