-- The window of the LÖVE side of the peer benchmark: the draw list's size, no
-- vsync, nothing but graphics; LÖVE's default depth and stencil buffers, or
-- with --matched (or --depth N) an N-bit depth buffer and no stencil, as the
-- game's window has.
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
    for i = 3, #(arg or {}) do
        if arg[i] == "--matched" then
            t.window.depth, t.window.stencil = 24, false
        elseif arg[i] == "--depth" then
            t.window.depth, t.window.stencil = tonumber(arg[i + 1]), false
        end
    end
    t.modules.audio = false
    t.modules.sound = false
    t.modules.joystick = false
    t.modules.physics = false
    t.modules.touch = false
    t.modules.video = false
end
