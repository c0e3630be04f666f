// The recorders of the burn page: one row of drive3 per recorder the recording service accepts
// for data writing, with the figures of its medium.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/units.h"
#include "ui/faqja1.h"

namespace faqja1 {

namespace {

constexpr std::int64_t kBytesPerDiscSector = 2048;
constexpr auto kBytesPerGiga = static_cast<std::int64_t>(platform::kGigabyte);

// A figure or text the service does not deliver counts as empty or zero: a listing shows no
// message.
template <class T>
T valueOr(const platform::ServiceResult<T>& result, T fallback) {
  return result.ok() ? result.value : fallback;
}

// The unsigned 64-bit decimal form the detail captions use.
std::string unsignedDecimal(std::int64_t value) { return std::to_string(static_cast<std::uint64_t>(value)); }

}  // namespace

void TForm1::listrecorders() {
  drive3.Items.Clear();
  // Back at the placeholder: nothing is chosen to burn onto or erase. The captions and
  // recorderindex stay until a new pick.
  resetdevicechoice(3);
  recordercount = 0;
  recorderlist.clear();

  platform::RecordingService& service = ports.recording;
  const auto ids = service.recorderIds();
  if (!ids.ok()) return;
  for (const std::string& id : ids.value) {
    auto madeRecorder = service.makeRecorder();
    if (!madeRecorder.ok() || !madeRecorder.value) continue;
    platform::DiscRecorder& recorder = *madeRecorder.value;
    (void)recorder.initialize(id);
    (void)recorder.acquireExclusiveAccess(true, clientname);
    const std::string text = valueOr(recorder.mountPath(), std::string()) + " [" +
                             valueOr(recorder.vendorId(), std::string()) +
                             valueOr(recorder.productId(), std::string()) + "]";

    auto madeWriter = service.makeDataWriter();
    if (!madeWriter.ok() || !madeWriter.value) continue;
    platform::DataWriter& writer = *madeWriter.value;
    (void)writer.setRecorder(recorder);
    discovery::RecorderEntry entry;
    entry.uniqueid = id;
    entry.sectors = valueOr(writer.totalSectorsOnMedia(), std::int32_t{0});
    entry.freesectors = valueOr(writer.freeSectorsOnMedia(), std::int32_t{0});
    entry.freebytes = entry.freesectors * kBytesPerDiscSector;
    entry.freegiga = entry.freebytes / kBytesPerGiga;

    if (!valueOr(writer.isRecorderSupported(recorder), false)) continue;
    drive3.Items.Add(text);
    recorderlist.push_back(std::move(entry));
    ++recordercount;
  }
}

void TForm1::refresh3Click(vcl::TObject*) { listrecorders(); }

void TForm1::drive3Click(vcl::TObject*) {
  // The first row whose text is equal, letter case included; none: -1 and the captions stay.
  recorderindex = -1;
  for (int i = 0; i < drive3.Items.Count(); ++i) {
    if (drive3.Items[i] == drive3.Text.get()) {
      recorderindex = i;
      break;
    }
  }
  if (recorderindex < 0 || static_cast<std::size_t>(recorderindex) >= recorderlist.size()) return;
  const discovery::RecorderEntry& row = recorderlist[static_cast<std::size_t>(recorderindex)];
  sectors3.Caption = unsignedDecimal(row.sectors);
  freesectors3.Caption = unsignedDecimal(row.freesectors);
  freespacebytes.Caption = unsignedDecimal(row.freebytes);
  freespacegiga.Caption = unsignedDecimal(row.freegiga);
}

}  // namespace faqja1
