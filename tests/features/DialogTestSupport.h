// The settings dialogs alone: a stand-in for the main view that records what
// they send, the default model, message boxes answered at once, and typed
// values committed with Enter as a user commits them.
#pragma once

#include "controls/MessageBox.h"
#include "platform/UiGlobals.h"
#include "tests/model/ModelFixture.h"
#include "tests/pages/PageHostStub.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <string>
#include <vector>

// The main view as the dialogs see it: the records they ask it to send.
class DialogHostDouble : public PageHostStub {
public:
    bool IsConnected() override { return true; }
    void SendCommand(int record, int) override { sent.push_back(record); }
    void MasterAsked() override { masterMarks.push_back(1); }

    int Sent(int record) const {
        int n = 0;
        for (int r : sent)
            n += r == record;
        return n;
    }

    std::vector<int> sent;
    std::vector<int> masterMarks;
};

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetModelState();
        CreateSharedFonts();
        previous_ = CMessageBox::SetResponder([this](const CMessageBox::Shown& s) {
            boxes.push_back(s);
            return CMessageBox::Action::Ok;
        });
    }
    void TearDown() override {
        CMessageBox::SetResponder(previous_);
        ResetModelState();
    }

    static std::string Text(const QLineEdit* edit) { return edit->text().toStdString(); }
    // Types into a field and commits it with Enter, as the user does.
    static void Type(QLineEdit* edit, const char* text) {
        edit->setFocus();
        QApplication::processEvents();
        edit->selectAll();
        QTest::keyClicks(edit, QString::fromUtf8(text));
        QTest::keyClick(edit, Qt::Key_Return);
        QApplication::processEvents();
    }

    DialogHostDouble host;
    std::vector<CMessageBox::Shown> boxes;

private:
    CMessageBox::Responder previous_;
};
