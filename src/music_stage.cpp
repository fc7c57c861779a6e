/*
 * Prepares the music in the order that the main routine calls it: the default output device, a
 * playback queue opened on that device, and then a decoder over the music file. start_music later
 * moves the decoder into the queue.
 */
#include "src/music_stage.h"

#include <utility>

#include "platform/files/buffered_reader.h"
#include "platform/files/file.h"
#include "src/failure_reports.h"

namespace host {

audio::OutputDevice take_output_device() {
    auto device = audio::OutputDevice::default_device();
    // An empty device goes to report_missing_value, because there is no failure value to report.
    if (!device) report_missing_value();
    return std::move(*device);
}

audio::PlaybackQueue open_playback_queue(const audio::OutputDevice& device) {
    auto queue = audio::PlaybackQueue::open(device);
    if (!queue) report_failed_result(queue.failure());
    return std::move(queue).value();
}

decode::MusicDecoder open_music() {
    auto file = files::File::open_for_reading(music_path);
    if (!file) report_failed_result(file.failure());
    auto music = decode::MusicDecoder::open(files::BufferedReader(std::move(file).value()));
    if (!music) report_failed_result(music.failure());
    return std::move(music).value();
}

void start_music(audio::PlaybackQueue& queue, decode::MusicDecoder music) {
    queue.append(std::move(music));
}

}  // namespace host
