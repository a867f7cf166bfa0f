cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
Texture2D<uint4> texels : register(t3);
Texture2D<float4> image : register(t4);
SamplerState nearest : register(s0);
RWStructuredBuffer<float4> approximate : register(u2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if ((id & 7) < 2) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  v = (uniforms[3].z << (min(u, u) & 31));
  [branch] if ((firstbithigh(u)) < id) {
    [forcecase] switch ((u % (b | 2)) & 7) {
    default: {
      [branch] if (int(d) < int((b % (id | 2)))) { c += array[(id >> (641u & 31)) & 3]; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      break;
    }
    case 3: {
      [branch] if (uint(min(int(c), int(a))) >= max(id, 2147483648u)) {
        [branch] if (array[id & 3] >= (d - c)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        b ^= c;
      }
      { precise uint t = uint(int(max(double(float(int(a))), min(double(id), double(b))))); b ^= t; }
      break;
    }
    case 6:
    case 4: {
      [forcecase] switch (c & 7) {
      case 2: {
        d ^= ((int(uniforms[3].z) >= int(id) ? v : d) & 858388501u);
        v = (uint(min(int(v), int(869559861u))) % ((v & 1426744585u) | 2));
        break;
      }
      case 1:
      case 5:
      default: {
        b += a;
        break;
      }
      }
      [branch] if (((id | b) & 3) != (c & 3)) { c = ((reversebits(a)) >> (1192173617u & 31)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      break;
    }
    case 0: {
      [branch] if (((v >= u ? a : c) & 3) != ((id - d) & 3)) {
        { precise uint t = (a - 64u); b = t; }
        a = uint(int(uniforms[u & 3].w) >> (u & 31));
        { precise uint t = (double(int(a)) <= ((double(a) - double(float(int(uniforms[2].z)))) * (-4294967296.5 * 0.75)) ? id : 3502258369u); d += t; }
        a = uniforms[(b & 65u) & 3].w;
      }
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        c ^= (int(id) >= int((firstbithigh(c))) ? raw.Load((d & 63) * 4) : uint(min(int(a), int(v))));
      } }
      break;
    }
    }
    b += min((a + 3300571816u), b);
  } else {
    { precise uint t = uint((double(int(a)) - min(double(float(int(c))), 0.75))); a = t; }
  }
  b = d;
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  float positive = float(r.x & 0xFFFF) * 0.125 + 0.25, angle = float(int(r.y & 0x3FF) - 512) * 0.01;
  float power = float(int(r.z & 0xFF) - 128) * 0.0625, divisor = float(r.w & 0xFF) + 1.0;
  approximate[id] = float4(positive / divisor + sqrt(positive), rsqrt(positive) + log2(positive),
                           exp2(power), sin(angle) + cos(angle));
  result[id] = r;
}
