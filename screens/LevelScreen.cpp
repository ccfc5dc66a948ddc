#include "screens/LevelScreen.h"

#include "screens/ScreenManager.h"

LevelScreen::~LevelScreen() {
    for (Layer* layer : layers) delete layer;
    layers.clear();
}

void LevelScreen::AddLayer(Layer* layer) {
    if (layer) layers.push_back(layer);
}

void LevelScreen::PlacePanel(float x, float y) {
    panel.Setup();
    panel.posX = x;
    panel.savedX = x;
    panel.posY = y;
    panel.savedY = y;
}

void LevelScreen::BuildLevel1Scene1() {
    Layer* layer = new Layer;
    layer->id = 1;

    // The background plate: the top-left 800 x 600 texels of a 1024 x 1024
    // texture, filling an 800 x 600 window.
    Picture* background = new Picture;
    background->Allocate(1);
    background->SetPosition(0, 0);
    background->SetQuad(0, "Data/Level1/Scene1/plate003-0.tga", 0, 0, 1024, 1024, 800, 600);
    layer->Add(background);

    // The foreground plate, masked over the background.
    MaskedSprite* foreground = new MaskedSprite;
    foreground->x = 38;
    foreground->y = 0;
    foreground->Setup("Data/Level1/Scene1/plate003-2.tga", "Data/Level1/Scene1/plate003-1.tga", 512,
                      1024, 512, 600);
    layer->Add(foreground);

    AddLayer(layer);
    activeLayer = 1;
    PlacePanel(627, 5.9f);
}

void LevelScreen::HandleInput() {
    panel.HandleInput();
}

void LevelScreen::Render() {
    Begin2D();
    if (activeLayer != -1)
        for (Layer* layer : layers)
            if (layer->id == activeLayer) layer->Draw();
    End2D();
    // The panel opens its own bracket, so it lands over the scene.
    panel.Draw();
}
