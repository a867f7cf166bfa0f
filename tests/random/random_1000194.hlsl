cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  d = uint(min(int(uniforms[d & 3].w), int((uint(abs(int(b)))))));
  [branch] if (int((a | u)) >= int((u - a))) {
    c = min(b, 1989103104u);
    b = (uniforms[v & 3].w % (a | 2));
    b = uint(min(int((a & 4063016014u)), int((int(id) < int(b) ? a : d))));
    [forcecase] switch ((c << (2384870083u & 31)) & 7) {
    case 3: {
      d ^= array[(a + 0u) & 3];
      break;
    }
    default: {
      [forcecase] switch (u & 7) {
      case 2: {
        { precise uint t = uint(min(int(min(d, 3u)), int(5u))); c ^= t; }
        { precise uint t = max(b, c); a = t; }
        break;
      }
      case 7: {
        array[uint(min(int(id), int(3335824051u))) & 3] = (((id & 7) < 2 ? b : b) >> (641u & 31));
        { precise uint t = c; b ^= t; }
        break;
      }
      case 3:
      case 1: {
        a = ((int(c) >= int(c) ? b : id) << (((c & 3) != (b & 3) ? a : d) & 31));
        break;
      }
      case 6: {
        array[(c - id) & 3] = uint(int(id) >> (uint(max(int(id), int(3802087829u))) & 31));
        u = ((u % (v | 2)) - (countbits(u)));
        break;
      }
      }
      break;
    }
    case 0: {
      d = (c | u);
      u = uint(int(uint(max(int(u), int(u)))) >> (max(uniforms[2].z, uniforms[2].z) & 31));
      break;
    }
    case 2: {
      { precise uint t = (uint(abs(int((reversebits(a)))))); a = t; }
      break;
    }
    }
  } else {
    v = ((firstbitlow(uniforms[1].z)) | (-u));
  }
  { precise uint t = b; b += t; }
  b = (firstbithigh((a / (1u | 1))));
  a = (countbits(min(id, 1u)));
  { precise uint t = d; c ^= t; }
  v ^= (uint(max(int(u), int(uniforms[1].z))) ^ (u & 2555836963u));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
