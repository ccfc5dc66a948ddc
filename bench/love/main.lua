-- The LÖVE side of the peer benchmark (bench/peers.py): a draw list written
-- by peer_game, drawn by LÖVE - each batch one textured mesh, the mask and
-- image passes as LÖVE's multiply and additive blend modes ((DST_COLOR, ZERO)
-- and (ONE, ONE)), the HUD's glyphs additive by their alpha, the static as
-- 10000 points a frame - from the game's own texture pixels. Each frame
-- clears, draws, presents and ends with glFinish (through LuaJIT's FFI).
-- After 20 frames to settle, FRAMES frames are timed; prints
-- "median-us - process-cpu-us". --empty draws nothing; --shot FILE writes the
-- first frame's pixels (RGBA, top row first).
--
-- As it comes, LÖVE's window has its default depth and stencil buffers, which
-- love.graphics.clear clears with the colour; textures are RGBA (LÖVE has no
-- 3-byte format), clamped, sampled nearest (the game's filter). --repeat gives
-- every texture the game's GL_REPEAT wrap; --matched that and the game's
-- 24-bit depth buffer without stencil (conf.lua); --depth N an N-bit one.
-- --state prints the GL state at each draw of the first frame to stderr,
-- through tarvel_gl_state of the probe library named by TARVEL_GL_STATE_PROBE
-- (build/bench/libgl_state_probe.so).
--
--   love bench/love LIST FRAMES [--empty] [--shot FILE] [--repeat] [--matched]
--        [--depth N] [--state]
local ffi = require("ffi")
ffi.cdef("void glFinish(void);")
local GL = ffi.load("libGL.so.1")

local function median(values)
    table.sort(values)
    return values[math.floor(#values / 2) + 1] or 0
end

function love.run()
    local listPath, frames = arg[2], tonumber(arg[3] or "100")
    local empty, shot, wrap, state = false, nil, "clamp", false
    for i = 4, #arg do
        if arg[i] == "--empty" then empty = true end
        if arg[i] == "--shot" then shot = arg[i + 1] end
        if arg[i] == "--repeat" or arg[i] == "--matched" then wrap = "repeat" end
        if arg[i] == "--state" then state = true end
    end
    local probe
    if state then
        ffi.cdef("void tarvel_gl_state(const char* what);")
        probe = ffi.load(assert(os.getenv("TARVEL_GL_STATE_PROBE"), "TARVEL_GL_STATE_PROBE"))
    end
    local width, height = love.graphics.getDimensions()
    local textures, batches = {}, {}
    local file = assert(io.open(listPath))
    file:read("*l")
    local line = file:read("*l")
    while line do
        local kind = line:match("^(%a+)")
        if kind == "tex" then
            local name, w, h, path = line:match("tex (%-?%d+) (%d+) (%d+) (%S+)")
            local raw = assert(io.open(path, "rb"))
            local data = love.image.newImageData(tonumber(w), tonumber(h), "rgba8", raw:read("*a"))
            raw:close()
            local image = love.graphics.newImage(data)
            image:setFilter("nearest", "nearest")
            image:setWrap(wrap, wrap)
            textures[tonumber(name)] = image
        elseif kind == "points" then
            local x0, y0, w, h, count = line:match("points (%S+) (%S+) (%S+) (%S+) (%d+)")
            batches[#batches + 1] = {points = true, x0 = tonumber(x0), y0 = tonumber(y0),
                                     w = tonumber(w), h = tonumber(h), count = tonumber(count)}
        elseif kind == "batch" then
            local blend, tex, r, g, b, a, count =
                line:match("batch (%a+) (%-?%d+) (%S+) (%S+) (%S+) (%S+) (%d+)")
            r, g, b, a = tonumber(r), tonumber(g), tonumber(b), tonumber(a)
            local vertices, map = {}, {}
            for i = 1, tonumber(count) do
                local x, y, s, t = file:read("*l"):match("(%S+) (%S+) (%S+) (%S+)")
                vertices[i] = {tonumber(x), height - tonumber(y), tonumber(s), tonumber(t),
                               r, g, b, a}
            end
            for q = 0, #vertices - 4, 4 do
                for _, k in ipairs({1, 2, 3, 1, 3, 4}) do map[#map + 1] = q + k end
            end
            local mesh = love.graphics.newMesh(vertices, "triangles", "static")
            mesh:setVertexMap(map)
            mesh:setTexture(textures[tonumber(tex)])
            batches[#batches + 1] = {mesh = mesh, blend = blend}
        end
        line = file:read("*l")
    end
    file:close()

    local points = {}
    local drawn = 0
    local function frame()
        drawn = drawn + 1
        local show = probe and drawn == 1
        love.graphics.origin()
        love.graphics.clear(0, 0, 0, 1)
        if not empty then
            for _, b in ipairs(batches) do
                if b.points then
                    for i = 1, b.count do
                        points[2 * i - 1] = b.x0 + love.math.random(0, 32767) / 32767 * b.w
                        points[2 * i] = height - (b.y0 + love.math.random(0, 32767) / 32767 * b.h)
                    end
                    love.graphics.setBlendMode("replace", "premultiplied")
                    love.graphics.setColor(1, 1, 1, 1)
                    love.graphics.setPointSize(1)
                    love.graphics.points(points)
                    if show then
                        love.graphics.flushBatch()
                        probe.tarvel_gl_state("points")
                    end
                else
                    if b.blend == "mask" then
                        love.graphics.setBlendMode("multiply", "premultiplied")
                    elseif b.blend == "add" then
                        love.graphics.setBlendMode("add", "premultiplied")
                    elseif b.blend == "text" then
                        love.graphics.setBlendMode("add", "alphamultiply")
                    else
                        love.graphics.setBlendMode("replace", "premultiplied")
                    end
                    love.graphics.draw(b.mesh)
                    if show then
                        love.graphics.flushBatch()
                        probe.tarvel_gl_state("mesh")
                    end
                end
            end
        end
    end
    local function present()
        love.graphics.present()
        GL.glFinish()
    end

    return function()
        if shot then
            frame()
            love.graphics.captureScreenshot(function(data)
                local out = assert(io.open(shot, "wb"))
                out:write(data:getString())
                out:close()
            end)
            present()
        end
        for _ = 1, 20 do
            love.event.pump()
            frame()
            present()
        end
        local wall, cpu = {}, {}
        for i = 1, frames do
            love.event.pump()
            local c0, t0 = os.clock(), love.timer.getTime()
            frame()
            present()
            wall[i] = (love.timer.getTime() - t0) * 1e6
            cpu[i] = (os.clock() - c0) * 1e6
        end
        io.write(string.format("%.1f - %.1f\n", median(wall), median(cpu)))
        io.flush()
        return 0
    end
end
