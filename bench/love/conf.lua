-- The window of the LÖVE side of the peer benchmark: the draw list's size, no
-- vsync, no depth buffer, nothing but graphics.
function love.conf(t)
    local width, height = 800, 600
    local list = arg and arg[2] and io.open(arg[2])
    if list then
        width, height = list:read("*l"):match("size (%d+) (%d+)")
        list:close()
    end
    t.identity = "tarvel-peer"
    t.window.title = "peer_love"
    t.window.width = tonumber(width)
    t.window.height = tonumber(height)
    t.window.vsync = 0
    t.window.depth = nil
    t.window.stencil = nil
    t.modules.audio = false
    t.modules.sound = false
    t.modules.joystick = false
    t.modules.physics = false
    t.modules.touch = false
    t.modules.video = false
end
