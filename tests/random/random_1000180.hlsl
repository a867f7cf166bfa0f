cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
Texture2D<uint4> texels : register(t3);
Texture2D<float4> image : register(t4);
SamplerState nearest : register(s0);
RWStructuredBuffer<uint> slots : register(u1);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  a += (int((d * a)) >= int(d) ? (a >= a ? d : d) : (c - 3u));
  a ^= uniforms[(v % (b | 2)) & 3].w;
  [branch] if ((((v % (v | 2)) ^ v) & 1) == 0) {
    [forcecase] switch ((v ^ 3979515454u) & 7) {
    case 6: {
      u = (u >> ((uniforms[2].z | 77703677u) & 31));
      break;
    }
    case 1: {
      [branch] if (int((firstbithigh(v))) >= int(uniforms[3].z)) {
        a = a;
        a = uint(max(int(b), int(2u)));
        v += ((v | v) & (v << (u & 31)));
        u ^= ((reversebits(u)) & 5u);
      } else {
        { uint old; InterlockedXor(slots[id], d, old); b ^= old; }
        a ^= ((b & id) | uint(max(int(u), int(3u))));
        v ^= uniforms[(int(uniforms[1].z) >= int(u) ? v : v) & 3].w;
        c = (~id);
      }
      break;
    }
    default:
    case 2: {
      b = (uint(int(a) >> (a & 31)) | (firstbitlow(b)));
      break;
    }
    }
    v += u;
    [branch] if (((v | id) & 3) != (uint(int(b) >> (2670677679u & 31)) & 3)) {
      [branch] if (((u ^ v) & 1) == 0) {
        v += ((u << (u & 31)) << (uint(max(int(v), int(uniforms[2].z))) & 31));
        v += uint(max(int((u & v)), int(v)));
        u += uniforms[(uniforms[0].z * 1305230001u) & 3].w;
        u += (int(v) < int(uniforms[3].z) ? u : (((v ^ u) & 1) == 0 ? v : v));
      } else {
        a = (uint(max(int(c), int(64u))) / (texels.Load(int3(d & 7, d & 7, 0)).w | 1));
        v += v;
        d = a;
        b += id;
      }
    } else {
      u = (uint(int(image.SampleLevel(nearest, (float2(v & 7, u & 7) + 0.5) / 8.0, 0).y)) & uniforms[1].z);
      b += ((c | a) & (d / (a | 1)));
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        [branch] if ((uniforms[2].z & 3) != ((countbits(v)) & 3)) { continue; }
        { uint t = a; a = b; b = t; }
      } }
      [branch] if ((id & 7) < 6) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    }
  }
  a = ((firstbitlow(uniforms[2].z)) & 877229068u);
  u ^= u;
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
