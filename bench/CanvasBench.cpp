// One step of panning or of wheel zooming on the canvas with 2,000 gestures
// (sine gestures of 8 points, 2 to 10 s long, pitch boxes of 3 to 12
// semitones), as the program makes it: the view range changes, the posted
// refresh places the gestures, and the whole canvas (1600 x 1000, the drawing
// view 1600 x 750) paints into an image. The canvas is built off screen, but
// JUCE's windowing wants a display: run it under xvfb-run.
// "all": every gesture lies in the view (0 to 600 s); "100": 100 of them do
// (the view shows 0 to 30 s, the rest lie beyond 60 s).
#include "SynthesisSupport.h"
#include "app/canvas/DisplayArea.h"
#include "app/canvas/DisplayGestures.h"
#include "model/Pitch.h"

namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{
void deliverPostedMessages()
{
    while (juce::dispatchNextMessageOnSystemQueue (true))
    {
    }
}

struct CanvasSetup : BenchSetup
{
    explicit CanvasSetup (int inView)
    {
        canvas = std::make_unique<DisplayArea>();
        document->addListener (canvas->getDrawingView());
        canvas->setSize (1600, 1000);

        const SoundLocation sine { "Basic\\Sine.txt", SoundLocation::synthesisLibrary };
        juce::Random random (11);
        const AudioMediator::ScopedBatch batch (*document);
        for (int i = 0; i < 2000; ++i)
        {
            const float length = 2.0f + 8.0f * random.nextFloat();
            const float start = i < inView ? (inView == 2000 ? 590.0f : 20.0f) * random.nextFloat()
                                           : 60.0f + 3400.0f * random.nextFloat();
            const float low = minimumPitchMidics + 50.0f * random.nextFloat();
            const float height = 3.0f + 9.0f * random.nextFloat();
            juce::Array<juce::Point<float>> points;
            for (int k = 0; k < 8; ++k)
                points.add ({ start + length * (float) k / 7.0f, low + height * random.nextFloat() });
            document->createGestureFromDrawing (sine, points);
        }

        view().setViewRange (0.0f, minimumPitchMidics, inView == 2000 ? 600.0f : 30.0f,
                             maximumPitchMidics - minimumPitchMidics);
        deliverPostedMessages();
        paint();
    }

    ~CanvasSetup()
    {
        document->removeListener (canvas->getDrawingView());
        document->clearGestures();
        canvas = nullptr;
        deliverPostedMessages();
    }

    DisplayGestures& view() { return *canvas->getDrawingView(); }

    void paint()
    {
        juce::Graphics g (frame);
        canvas->paintEntireComponent (g, false);
    }

    int gesturesInView()
    {
        int count = 0;
        for (auto* gesture : document->getGestures())
            count += gesture->isVisible() && view().getLocalBounds().intersects (gesture->getBounds()) ? 1 : 0;
        return count;
    }

    std::unique_ptr<DisplayArea> canvas;
    juce::Image frame { juce::Image::ARGB, 1600, 1000, true };
};

juce::MouseEvent eventAt (juce::Component& c, juce::Point<int> position)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position.toFloat(), {},
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now,
                             position.toFloat(), now, 1, false);
}

void panStep (benchmark::State& state)
{
    CanvasSetup setup ((int) state.range (0));
    auto& view = setup.view();
    const juce::Point<float> anchor (view.xToTime (800), view.yToPitch (375));
    int step = 0;

    for (auto _ : state)
    {
        // Back and forth by 20 pixels, as a drag would move it.
        view.panView (anchor, { 800 + ((step++ & 1) != 0 ? 20 : 0), 375 });
        deliverPostedMessages();
        setup.paint();
    }
    state.counters["in_view"] = setup.gesturesInView();
}

void wheelZoomStep (benchmark::State& state)
{
    CanvasSetup setup ((int) state.range (0));
    auto& view = setup.view();
    int step = 0;

    for (auto _ : state)
    {
        // In and out again about the view's middle.
        juce::MouseWheelDetails wheel {};
        wheel.deltaY = (step++ & 1) != 0 ? 0.05f : -0.05f / 0.95f;
        view.mouseWheelMove (eventAt (view, { 800, 375 }), wheel);
        deliverPostedMessages();
        setup.paint();
    }
    state.counters["in_view"] = setup.gesturesInView();
}
} // namespace

BENCHMARK (panStep)->Arg (2000)->Arg (100)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (wheelZoomStep)->Arg (2000)->Arg (100)->Unit (benchmark::kMillisecond)->UseRealTime();

SONDREL_BENCHMARK_MAIN()
