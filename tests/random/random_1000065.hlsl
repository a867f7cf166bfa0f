// Compiled without optimisation.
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
  v += texels.Load(int3((~u) & 7, v & 7, 0)).y;
  d += uint(max(int(uniforms[id & 3].w), int((a / (b | 1)))));
  d ^= a;
  b ^= (((id & 3) != (uniforms[0].z & 3) ? b : d) - 4294967280u);
  array[(u % (v | 2)) & 3] = uint(max(int((id << (a & 31))), int(((d & 3) != (a & 3) ? a : c))));
  [forcecase] switch ((c - 64u) & 7) {
  default: {
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      [forcecase] switch (id & 7) {
      case 6: {
        u += uint(int((int(v) >= int(i0) ? u : i0)) >> (uniforms[v & 3].w & 31));
        break;
      }
      case 3:
      default: {
        [branch] if (int((countbits(c))) < int(c)) { break; }
        break;
      }
      case 1: {
        a ^= (int((d >= i0 ? a : b)) >= int((countbits(a))) ? (a - 32u) : uint(min(int(a), int(id))));
        break;
      }
      }
      { uint t = b; b = d; d = t; }
      d += b;
    } }
    break;
  }
  case 3: {
    b += (min(u, b) / (3u | 1));
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      [branch] if (b >= uint(max(int(c), int(3534316779u)))) {
        u += ((firstbithigh(v)) ^ 3721007716u);
        v += u;
        array[(d & 2147483648u) & 3] = ((c + 49155405u) & (c / (255u | 1)));
      } else {
        v ^= (min(u, u) - uniforms[i0 & 3].w);
      }
    } }
    break;
  }
  case 5: {
    [forcecase] switch ((c % (id | 2)) & 7) {
    case 2: {
      { uint t = a; a = b; b = t; }
      [branch] if (uint(int(u) >> (972880661u & 31)) >= min(u, 16u)) {
        array[(b << (2373252009u & 31)) & 3] = ((d & 3358233233u) >> (0u & 31));
        a = uint(int(uint(max(int(b), int(id)))) >> (max(d, 4081000023u) & 31));
      }
      break;
    }
    case 0: {
      c ^= uint(int((reversebits(b))) >> (481773351u & 31));
      c = ((b & 3) != (uint(int(image.SampleLevel(nearest, (float2(id & 7, id & 7) + 0.5) / 8.0, 0).w)) & 3) ? (firstbitlow(d)) : (firstbitlow(id)));
      break;
    }
    case 4: {
      b = ((c >> (1410209909u & 31)) & 32u);
      a += ((id + uniforms[0].z) < (b - d) ? (v >> (a & 31)) : (b - d));
      break;
    }
    case 7: {
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        [branch] if ((d ^ 475960066u) < (~c)) { break; }
        b += uint(min(int(uint(int(image.SampleLevel(nearest, (float2(id & 7, d & 7) + 0.5) / 8.0, 0).y))), int((d % (id | 2)))));
        [branch] if (((i0 - 2821165332u) & 3) != ((u * u) & 3)) { u ^= (((min(i0, 2399915819u) ^ (u << (i0 & 31))) & 1) == 0 ? min(u, v) : (v & 4294967295u)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        d = ((id << (3208820034u & 31)) ^ uint(min(int(c), int(id))));
      } }
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        array[((id & 7) < 6 ? c : i0) & 3] = (((uniforms[1].z & 3) != (a & 3) ? id : a) - array[a & 3]);
        a += c;
        u = (int((u ^ i0)) < int(i0) ? (u * i0) : u);
      } }
      break;
    }
    case 1: {
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        { uint old; InterlockedMin(slots[id], texels.Load(int3(d & 7, a & 7, 0)).w, old); a ^= old; }
      } }
      u = (uint(min(int(v), int(v))) + min(u, uniforms[3].z));
      break;
    }
    }
    array[max(u, u) & 3] = (uint(int(image.SampleLevel(nearest, (float2(c & 7, d & 7) + 0.5) / 8.0, 0).z)) * d);
    break;
  }
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
