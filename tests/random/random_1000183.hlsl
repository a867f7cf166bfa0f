// Compiled without optimisation.
cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
Texture2D<uint4> texels : register(t3);
Texture2D<float4> image : register(t4);
SamplerState nearest : register(s0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { uint t = c; c = d; d = t; }
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    v += (-texels.Load(int3(uniforms[3].z & 7, u & 7, 0)).z);
    [branch] if (int(min(b, b)) >= int((id % (id | 2)))) {
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        d = (texels.Load(int3(d & 7, d & 7, 0)).x >> (210164613u & 31));
        v = ((v - 2147483648u) + 4263522590u);
        a += ((d >= c ? a : d) << (31u & 31));
      } }
      a ^= (c % ((b & b) | 2));
    }
    b = (uint(min(int(d), int(b))) + v);
    [branch] if ((id * b) < max(id, 821365291u)) { array[(a << (a & 31)) & 3] = texels.Load(int3((uniforms[2].z | a) & 7, uint(min(int(b), int(1723722094u))) & 7, 0)).y; discard; }
  } }
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    [branch] if (int(a) >= int(min(i0, id))) {
      [forcecase] switch ((v << (2679991644u & 31)) & 7) {
      case 2: {
        [branch] if ((((uniforms[0].z ^ v) & 1) == 0 ? u : i0) >= ((u & 3) != (uniforms[2].z & 3) ? u : v)) { b ^= uniforms[(id % (c | 2)) & 3].w; break; }
        break;
      }
      case 0:
      case 5: {
        array[(countbits(uniforms[2].z)) & 3] = texels.Load(int3((countbits(id)) & 7, (c & 1983975102u) & 7, 0)).x;
        [branch] if (int((a % (2147483647u | 2))) < int(c)) { discard; }
        break;
      }
      case 6: {
        b += (a | id);
        a += (-(a / (v | 1)));
        break;
      }
      }
      [branch] if ((((c + b) ^ uniforms[id & 3].w) & 1) == 0) { break; }
      { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
        c += ((a - a) % (uint(max(int(c), int(744637282u))) | 2));
        v ^= min((v << (i1 & 31)), 1139409157u);
        c ^= (uint(max(int(b), int(u))) / (2394580691u | 1));
      } }
    } else {
      u ^= i0;
      [forcecase] switch (id & 7) {
      case 5:
      case 3: {
        [branch] if (int((v >> (4294967295u & 31))) >= int((v >> (16u & 31)))) { d += ((a / (d | 1)) % (max(b, id) | 2)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      default: {
        [branch] if (((d + b) & 3) != ((countbits(b)) & 3)) { d ^= ((d ^ 16777215u) >> (5u & 31)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        b += (int(uint(max(int(uniforms[0].z), int(31u)))) >= int(array[a & 3]) ? max(d, uniforms[2].z) : uint(int(id) >> (b & 31)));
        break;
      }
      }
      a += texels.Load(int3(min(d, u) & 7, u & 7, 0)).y;
      v = (v | 589065307u);
    }
    c = (c / (1u | 1));
    { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
      u += (uint(min(int(u), int(u))) | i1);
      [branch] if (int(min(b, id)) >= int((c < b ? b : id))) { continue; }
    } }
  } }
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    { uint t = a; a = b; b = t; }
    a += (max(c, id) >> (max(b, a) & 31));
  } }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 ps(float4 position : SV_Position) : SV_Target { return Run(uint(position.y) * 7 + uint(position.x)); }
