cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  array[(~b) & 3] = ((c << (b & 31)) << (146693686u & 31));
  c += ((max(d, 5u) & 3) != (max(a, 2472548228u) & 3) ? min(u, c) : ((id & 7) < 3 ? u : d));
  c += (-(id % (c | 2)));
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    b = uniforms[(b | a) & 3].w;
    v ^= ((v >> (16u & 31)) << (31u & 31));
    [branch] if (((v % (1103826203u | 2)) & 3) != (uint(max(int(i0), int(3u))) & 3)) { continue; }
  } }
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    [branch] if (uint(min(int(i0), int(uniforms[2].z))) < uint(int(u) >> (v & 31))) {
      [branch] if (((firstbitlow(c)) & 3) != ((id + d) & 3)) { continue; }
      [branch] if (int((uint(abs(int(i0))))) >= int((~uniforms[3].z))) { array[(a << (65535u & 31)) & 3] = ((((i0 << (b & 31)) ^ a) & 1) == 0 ? (uniforms[3].z << (d & 31)) : uint(int(d) >> (a & 31))); continue; }
    }
    [forcecase] switch (id & 7) {
    case 0:
    case 7: {
      [branch] if ((id & 7) < 6) {
        [branch] if (int(max(a, id)) < int(id)) { discard; }
      } else {
        v ^= ((i0 ^ 2394213133u) * u);
      }
      break;
    }
    }
    [branch] if ((i0 & 3) != (uint(int(c) >> (b & 31)) & 3)) {
      u += ((u & 1276975048u) % (i0 | 2));
      v ^= ((v >> (uniforms[1].z & 31)) << (uint(max(int(uniforms[0].z), int(16777215u))) & 31));
      [branch] if (min(b, 840716892u) >= (b - d)) {
        c = ((b + 1u) % (2497857088u | 2));
        v = ((v < v ? uniforms[2].z : i0) ^ 65u);
        d += uniforms[(b << (d & 31)) & 3].w;
        c = d;
      } else {
        a ^= uniforms[(firstbitlow(c)) & 3].w;
      }
      array[(d < v ? id : a) & 3] = v;
    }
  } }
  a ^= c;
  b += min(a, 3207676672u);
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 Prepare(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  v += u;
  [branch] if (int(u) < int(c)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  [branch] if (u >= v) {
    u ^= (v % (494372880u | 2));
    [branch] if ((uniforms[2].z - v) >= (a | 2871428595u)) {
      [branch] if (((uniforms[3].z ^ (v | v)) & 1) == 0) {
        a ^= (min(id, 687493981u) + 4109351159u);
        d = ((v << (id & 31)) * uint(min(int(id), int(c))));
        b = ((b / (c | 1)) ^ 3u);
        u += max((v + 1877228145u), uint(min(int(u), int(1210361585u))));
      } else {
        a ^= (c + uint(int(id) >> (2572865806u & 31)));
        array[(b >> (id & 31)) & 3] = ((d % (a | 2)) % (uint(min(int(c), int(c))) | 2));
        [branch] if (int((v >> (v & 31))) >= int((u % (v | 2)))) { a = (id ^ 3417719584u); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        v ^= ((~u) - 261507984u);
      }
    }
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      a += v;
      [branch] if ((id & 7) < 5) { v ^= uint(int((uint(abs(int(v))))) >> (((uniforms[0].z & 3) != (uniforms[1].z & 3) ? uniforms[0].z : v) & 31)); break; }
      u = v;
    } }
  }
  b = ((d - a) + b);
  a ^= (~c);
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

struct Varyings { float4 position : SV_Position; nointerpolation uint4 values : VALUES; };
Varyings vs(uint vertex : SV_VertexID) {
  Varyings output = {float4(float2(vertex << 1 & 2, vertex & 2) * float2(2, -2) + float2(-1, 1), 0, 1), Prepare(vertex * 5 + 1)};
  return output;
}
uint4 ps(Varyings input) : SV_Target {
  float4 position = input.position;
  return Run(uint(position.y) * 7 + uint(position.x)) ^ input.values.wzyx;
}
