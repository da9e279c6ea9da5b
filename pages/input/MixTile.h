// A mix tile (template 966): a small picture standing for one output, drawn
// selected while its output is the current one. The mix page holds twelve,
// built without a window of their own and never shown; the page and the view
// call their three hooks (language switch, before and after the current
// output changes), which leave a tile as it is.
#pragma once

#include "platform/Message.h"

#include <QPixmap>
#include <QWidget>

struct EditorState;

class CMixTile : public platform::MessageTarget<QWidget> {
public:
    explicit CMixTile(QWidget* parent = nullptr);

    void ApplyLanguage() {}
    void ChannelChanging() {}
    void ChannelChanged() {}

    void SetOutput(int output) { m_Output = output; }
    // Which output is current: the model's editor state (none is without it).
    void SetEditor(const EditorState* editor) { m_Editor = editor; }
    int Output() const { return m_Output; }
    void SetPictures(const QPixmap& unselected, const QPixmap& selected);
    int FocusFlag() const { return m_Focus; }
    void SetFocusFlag(int flag) { m_Focus = flag; }
    bool IsCurrent() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    int m_Output = -1;
    const EditorState* m_Editor = nullptr;
    QPixmap m_Unselected;
    QPixmap m_Selected;
    int m_Focus = 0;
};
