#include "core/WindowModel.h"

#include "platform/IniFile.h"

namespace core {

TWindowModel::TWindowModel(IWindowHost& host, std::unique_ptr<platform::TScreenReader> reader, std::string iniPath)
    : host_(host), reader_(std::move(reader)), iniPath_(std::move(iniPath)), consent_(reader_->NeedsConsent()),
      help_(core::HelpText(consent_)) {}

void TWindowModel::Restore() {
    // By the window's real size on the screen.
    const TRect real = host_.Place();
    const WindowPos p =
        RestorePosition(iniPath_, host_.PrimaryWidth(), host_.PrimaryHeight(), real.Width, real.Height);
    host_.MoveTo(p.Left, p.Top);
}

void TWindowModel::Store() {
    if (stored_)
        return;
    stored_ = true;
    const TRect place = host_.Place();
    StorePosition(iniPath_, {place.Top, place.Left});
}

void TWindowModel::OnTick() {
    const TTick::TResult r = tick_.Run(*reader_, host_.Place());
    if (r.Sampled) {
        swatch_ = r.Colour;
        host_.SetSwatch(r.Colour);
    }
    for (int line = 0; r.Changed != 0 && line < kValueLines; ++line)
        if (r.Changed & (1u << line))
            host_.RepaintLine(static_cast<TValueLine>(line), tick_.Text(static_cast<TValueLine>(line)));
}

void TWindowModel::Execute(TCommand command) { Execute(ActionOf(command)); }

void TWindowModel::Execute(const TActionSpec& action) {
    if (!Offers(action))
        return;
    switch (action.Command) {
    case TCommand::Close: host_.Quit(); break;
    case TCommand::Minimize: host_.Minimize(); break;
    case TCommand::Help: host_.ShowBox(TBoxKind::Information, "Help", help_); break;
    case TCommand::Copy: {
        // Before the first read there is no value: the clipboard keeps what
        // the user had there.
        const std::string& value = Text(static_cast<TValueLine>(action.Line));
        if (!value.empty())
            host_.SetClipboard(value);
        break;
    }
    case TCommand::ShareAgain: reader_->Reconnect(); break;
    }
}

void TWindowModel::OnException(std::exception_ptr e) {
    try {
        if (e)
            std::rethrow_exception(e);
    } catch (const platform::EIniFileException&) {
        host_.ShowBox(TBoxKind::Warning, "Warning", kIniWarning);
    } catch (...) {
        // Every other failure is dropped: the program goes on.
    }
}

}  // namespace core
